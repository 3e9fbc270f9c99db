import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, type JournalState } from '../model/state';
import { SIDECAR_NAME, stateToFiles } from './folder';
import {
  conflictCopyPath,
  isJournalFilePath,
  joinSidecars,
  mergeOutsideFiles,
} from './outsideChanges';
import { makeFolderAgain } from './lifecycle';
import { createJournalStore, folderGoneMessage, WRITE_DELAY_MS } from './store';
import { createFakeHost } from './testing/fakeHost';
import type { FiledKey } from '../model/clips';

const DIR = '/home/user/Dovrel';
const AT = new Date(2026, 11, 16, 10, 22, 5);
const DAY = 'journals/2024-05-03.md';
const COPY = 'journals/2024-05-03.conflict-20261216-102205.md';

describe('mergeOutsideFiles', () => {
  test.each<{
    name: string;
    base?: string;
    ours?: string;
    theirs?: string;
    take?: string | null;
    copy?: string;
  }>([
    { name: 'changed outside only: taken', base: 'a', ours: 'a', theirs: 'b', take: 'b' },
    { name: 'changed here only: ours stays', base: 'a', ours: 'b', theirs: 'a' },
    { name: 'the same change on both sides', base: 'a', ours: 'b', theirs: 'b' },
    { name: 'changed on both: a copy', base: 'a', ours: 'b', theirs: 'c', copy: 'c' },
    { name: 'new on both sides, different', ours: 'b', theirs: 'c', copy: 'c' },
    { name: 'new outside only: taken', theirs: 'c', take: 'c' },
    { name: 'deleted outside, unchanged here', base: 'a', ours: 'a', take: null },
    { name: 'deleted outside, changed here: ours stays', base: 'a', ours: 'b' },
    { name: 'blanked outside counts as deleted', base: 'a', ours: 'a', theirs: ' \n', take: null },
    { name: 'carriage returns are not a change', base: 'a\nb', ours: 'a\nb', theirs: 'a\r\nb' },
  ])('$name', ({ base, ours, theirs, take, copy }) => {
    const files = (text?: string): Record<string, string> =>
      text === undefined ? {} : { [DAY]: text };
    const merge = mergeOutsideFiles([DAY], files(base), files(ours), files(theirs), AT);
    expect(merge.take).toEqual(take === undefined ? {} : { [DAY]: take });
    expect(merge.copies).toEqual(copy === undefined ? {} : { [COPY]: copy });
  });

  it('joins the sidecar lists, and rewrites a sidecar that is gone or damaged', () => {
    const sidecar = (keywords: string[], filed: string[]) =>
      stateToFiles({ ...emptyState(), keywords, filed: filed as FiledKey[] })[
        SIDECAR_NAME
      ] as string;
    const base = { [SIDECAR_NAME]: sidecar(['idea'], ['k1']) };
    const ours = { [SIDECAR_NAME]: sidecar(['idea'], ['k1', 'k2']) };
    const theirs = { [SIDECAR_NAME]: sidecar(['idea', 'work'], ['k1', 'k3']) };
    const merge = mergeOutsideFiles([SIDECAR_NAME], base, ours, theirs, AT);
    expect(merge.take).toEqual({ [SIDECAR_NAME]: sidecar(['idea', 'work'], ['k1', 'k2', 'k3']) });
    expect(merge.rewriteSidecar).toBe(false);
    const goneOrDamaged: Record<string, string>[] = [{}, { [SIDECAR_NAME]: 'not json' }];
    for (const gone of goneOrDamaged) {
      const lost = mergeOutsideFiles([SIDECAR_NAME], base, ours, gone, AT);
      expect(lost.take).toEqual({});
      expect(lost.rewriteSidecar).toBe(true);
    }
  });
});

describe('joinSidecars', () => {
  it('keeps every key of ours and adds what the outside added, duplicates counted', () => {
    // Keys of any text: the sidecar's lists are joined as lists of texts.
    const keys = (...texts: string[]) => texts as FiledKey[];
    const base = { keywords: ['a'], filed: keys('x', 'y') };
    const ours = { keywords: ['a', 'b'], filed: keys('x', 'y', 'z') };
    // The outside removed y, filed x a second time and added w.
    const theirs = { keywords: ['c', 'a'], filed: keys('x', 'x', 'w') };
    expect(joinSidecars(base, ours, theirs)).toEqual({
      keywords: ['a', 'b', 'c'],
      filed: ['x', 'y', 'z', 'x', 'w'],
    });
  });
});

describe('journal file names', () => {
  test.each<[string, boolean]>([
    ['dovrel.json', true],
    ['journals/2024-05-03.md', true],
    ['notebooks/work-log.md', true],
    [COPY, false],
    ['notebooks/idea.conflict-20261216-102205.md', false],
    ['journals/2024-02-30.md', false],
    ['journals/2024-05-03.md.tmp', false],
    ['notebooks/Idea.md', false],
  ])('%s → %s', (path, journal) => {
    expect(isJournalFilePath(path)).toBe(journal);
  });

  it('puts the stamp before the extension, numbered from the second', () => {
    expect(conflictCopyPath(DAY, AT)).toBe(COPY);
    expect(conflictCopyPath('notebooks/idea.md', AT, 2)).toBe(
      'notebooks/idea.conflict-20261216-102205-2.md',
    );
  });
});

describe('the store with a folder other programs change', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const START: JournalState = {
    ...emptyState(),
    journals: { '2024-05-01': 'first\n', '2024-05-03': 'third\n' },
    keywords: ['idea'],
    notebooks: { idea: '2024-05-01 — lamp\n' },
    filed: [],
  };

  function setUp() {
    const host = createFakeHost();
    host.addFolder(DIR, { ...stateToFiles(START) });
    const store = createJournalStore({ host, storage: null, now: () => AT });
    store.setDataDir(DIR);
    store.hydrate(START, { versions: host.versionsOf(DIR) });
    const outside = (path: string, text: string | null) => {
      const files = host.folders.get(DIR)!;
      if (text === null) files.delete(path);
      else files.set(path, text);
    };
    return { host, store, outside };
  }

  it('a day changed outside while the page writes another survives and comes in', async () => {
    const { host, store, outside } = setUp();
    outside(DAY, 'third, from the other computer\n');
    store.saveJournal('2024-05-01', 'first, edited\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)?.[DAY]).toBe('third, from the other computer\n');
    await store.receiveOutsideChanges(DIR, [DAY]);
    expect(store.getState().journals['2024-05-03']).toBe('third, from the other computer\n');
    expect(store.getUi().folderNotice).toBeNull();
    expect(store.hasUnsavedChanges()).toBe(false);
  });

  it('a day changed on both sides keeps both and says where the other one is', async () => {
    const { host, store, outside } = setUp();
    outside(DAY, 'theirs\n');
    store.saveJournal('2024-05-03', 'mine\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)?.[DAY]).toBe('mine\n');
    expect(host.filesOf(DIR)?.[COPY]).toBe('theirs\n');
    expect(store.getState().journals['2024-05-03']).toBe('mine\n');
    expect(store.getUi().folderNotice).toBe(
      `A page you were editing was also changed outside Dovrel. Your text stays; the other version was kept in "${DIR}/${COPY}".`,
    );
    // A copy of the same second does not write over the first.
    outside(DAY, 'theirs again\n');
    store.saveJournal('2024-05-03', 'mine again\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)?.[COPY]).toBe('theirs\n');
    expect(host.filesOf(DIR)?.[COPY.replace('102205', '102205-2')]).toBe('theirs again\n');
  });

  it('the sidecar changed outside is joined with the filing done here', async () => {
    const { host, store, outside } = setUp();
    const theirs = stateToFiles({
      ...START,
      keywords: ['idea', 'work'],
      filed: ['k-outside' as FiledKey],
    });
    outside(SIDECAR_NAME, theirs[SIDECAR_NAME]!);
    store.saveJournal('2024-05-04', '/idea a new thought\n\n');
    expect(await store.flushPersist()).toBe(true);
    const state = store.getState();
    expect(state.keywords).toEqual(['idea', 'work']);
    expect(state.filed).toEqual(['2024-05-04\nidea\na new thought', 'k-outside']);
    expect(host.filesOf(DIR)?.[SIDECAR_NAME]).toBe(stateToFiles(state)[SIDECAR_NAME]);
    expect(host.filesOf(DIR)?.['notebooks/idea.md']).toContain('a new thought');
  });

  it('a deleted day comes in as deleted, unless it was changed here', async () => {
    const { host, store, outside } = setUp();
    outside(DAY, null);
    outside('journals/2024-05-01.md', null);
    store.saveJournal('2024-05-01', 'first, edited\n');
    await store.receiveOutsideChanges(DIR, [DAY, 'journals/2024-05-01.md']);
    expect(Object.keys(store.getState().journals)).toEqual(['2024-05-01']);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)?.['journals/2024-05-01.md']).toBe('first, edited\n');
    expect(host.filesOf(DIR)?.[DAY]).toBeUndefined();
  });

  it("the page's own writes coming back change nothing", async () => {
    const { host, store } = setUp();
    store.saveJournal('2024-05-01', 'first, edited\n');
    expect(await store.flushPersist()).toBe(true);
    const state = store.getState();
    const calls = host.calls.length;
    await store.receiveOutsideChanges(DIR, ['journals/2024-05-01.md', 'journals/x.md.tmp']);
    expect(host.commandNames().slice(calls)).toEqual(['read_files']);
    expect(store.getState()).toBe(state);
  });

  it('a folder removed as a whole is not emptied, nor made again until the user says so', async () => {
    const { host, store } = setUp();
    host.folders.delete(DIR);
    await store.receiveOutsideChanges(DIR, [DAY, SIDECAR_NAME]);
    expect(store.getState().journals['2024-05-03']).toBe('third\n');
    expect(store.getUi()).toMatchObject({
      persistError: folderGoneMessage(DIR),
      persistAction: 'folder-gone',
    });
    store.saveJournal('2024-05-04', 'typed while it is gone\n');
    expect(await store.flushPersist()).toBe(false);
    expect(host.filesOf(DIR)).toBeUndefined();

    makeFolderAgain({ store, host });
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)).toEqual({ ...stateToFiles(store.getState()) });
    expect(store.getUi().persistError).toBeNull();
  });
});
