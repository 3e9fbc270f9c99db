import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, type JournalState } from '../model/state';
import { stateToFiles } from './folder';
import { createJournalStore, type ConflictChoice, type JournalStore } from './store';
import { createFakeHost, type FakeHost } from './testing/fakeHost';
import {
  emptyArchive,
  keepInArchive,
  listVersions,
  versionsToThin,
  withArchiveLimit,
} from './versionArchive';
import { HISTORY_FAILED_MESSAGE, HISTORY_STORAGE_KEY } from './versionHistory';
import { PAUSE_MS, SESSION_MS } from './writingSessions';

const DIR = '/home/user/Dovrel';
const DAY = 'journals/2024-05-01.md';
const COPY = 'journals/2024-05-01.conflict-20261216-102205.md';
const START: JournalState = { ...emptyState(), journals: { '2024-05-01': 'morning\n' } };
const DAY_MS = 24 * 60 * 60 * 1000;

/** A desktop store over a fake host whose folder holds `state`, with the fake clock. */
function setUp(state: JournalState = START, files: Record<string, string> = {}) {
  const host = createFakeHost();
  host.addFolder(DIR, { ...stateToFiles(state), ...files });
  const store = createJournalStore({ host, storage: null });
  store.setDataDir(DIR);
  store.hydrate(state, { versions: host.versionsOf(DIR) });
  return { host, store };
}

/** The texts of a file's kept versions, newest first, with their reasons. */
async function kept(store: JournalStore, path = DAY): Promise<[string, string][]> {
  const versions = await store.history.list(path);
  return Promise.all(
    versions.map(async (v): Promise<[string, string]> => [
      v.reason,
      await store.history.read(path, v.id),
    ]),
  );
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 11, 16, 10, 0) });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('versions kept as the page writes', () => {
  it('keeps the text a writing session replaces, once per session', async () => {
    const { store } = setUp();
    for (const text of ['morning\nA', 'morning\nAB', 'morning\nABC']) {
      store.saveJournal('2024-05-01', text);
      expect(await store.flushPersist()).toBe(true);
    }
    expect(await kept(store)).toEqual([['writing', 'morning\n']]);
    // A pause ends the session; so does leaving the day.
    vi.advanceTimersByTime(PAUSE_MS);
    store.saveJournal('2024-05-01', 'morning\nABCD');
    expect(await store.flushPersist()).toBe(true);
    store.saveJournalCommit('2024-05-01');
    vi.advanceTimersByTime(1000);
    store.saveJournal('2024-05-01', 'morning\nABCDE');
    expect(await store.flushPersist()).toBe(true);
    expect((await kept(store)).map(([, text]) => text)).toEqual([
      'morning\nABCD',
      'morning\nABC',
      'morning\n',
    ]);
  });

  it('keeps one version every ten minutes while typing goes on', async () => {
    const { store } = setUp();
    let text = 'morning\n';
    for (let minute = 0; minute <= SESSION_MS / 60000; minute++) {
      text += 'x';
      store.saveJournal('2024-05-01', text);
      expect(await store.flushPersist()).toBe(true);
      vi.advanceTimersByTime(60000);
    }
    expect((await kept(store)).length).toBe(2);
  });

  it('keeps a day that is emptied and removed, and never a day that is new', async () => {
    const { store } = setUp();
    store.saveJournal('2024-05-02', 'a new day\n');
    store.saveJournal('2024-05-01', '');
    expect(await store.flushPersist()).toBe(true);
    expect(await kept(store, 'journals/2024-05-02.md')).toEqual([]);
    expect(await kept(store)).toEqual([['writing', 'morning\n']]);
  });

  it('keeps our text before an outside change replaces it, and the outside text before ours does', async () => {
    const { host, store } = setUp();
    host.folders.get(DIR)!.set(DAY, 'from the phone\n');
    await store.receiveOutsideChanges(DIR, [DAY]);
    expect(store.getState().journals['2024-05-01']).toBe('from the phone\n');
    store.saveJournal('2024-05-01', 'from the phone\nand here\n');
    expect(await store.flushPersist()).toBe(true);
    expect(await kept(store)).toEqual([
      ['writing', 'from the phone\n'],
      ['outside', 'morning\n'],
    ]);
  });

  it('takes the outside text in before it waits for the history, so typing lands on it', async () => {
    const { host, store } = setUp();
    host.folders.get(DIR)!.set(DAY, 'from the phone\n');
    const held = host.hold('keepVersions');
    const brought = store.receiveOutsideChanges(DIR, [DAY]);
    await held.reached;
    expect(store.getState().journals['2024-05-01']).toBe('from the phone\n');
    store.saveJournal('2024-05-01', 'from the phone\ntyped meanwhile\n');
    held.release();
    await brought;
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)?.[DAY]).toBe('from the phone\ntyped meanwhile\n');
    expect((await kept(store)).map(([, text]) => text)).toContain('morning\n');
  });

  it('keeps every file an import replaces', async () => {
    const { store } = setUp();
    store.replaceState({ ...emptyState(), journals: { '2024-05-01': 'imported\n' } }, 'import');
    expect(await store.flushPersist()).toBe(true);
    expect(await kept(store)).toEqual([['import', 'morning\n']]);
  });

  it('restores a version through the store and keeps the text it replaces', async () => {
    const { store } = setUp();
    store.saveJournal('2024-05-01', 'rewritten\n');
    expect(await store.flushPersist()).toBe(true);
    vi.advanceTimersByTime(1000);
    await store.restoreVersion(DAY, 'morning\n');
    expect(await store.flushPersist()).toBe(true);
    expect(store.getState().journals['2024-05-01']).toBe('morning\n');
    expect(await kept(store)).toEqual([
      ['restore', 'rewritten\n'],
      ['writing', 'morning\n'],
    ]);
  });

  it('saves the day when the history cannot be written, and says so once', async () => {
    const { host, store } = setUp();
    host.historyBroken = true;
    for (const text of ['one\n', 'two\n']) {
      store.saveJournalCommit('2024-05-01');
      store.saveJournal('2024-05-01', text);
      expect(await store.flushPersist()).toBe(true);
    }
    expect(host.filesOf(DIR)?.[DAY]).toBe('two\n');
    expect(store.getUi().notice?.text).toBe(HISTORY_FAILED_MESSAGE);
    expect(store.getUi().notice?.id).toBe(1);
    expect(store.getUi().persistError).toBeNull();
  });
});

describe('conflicts', () => {
  it('are noted from the folder at start and keep the other version in the history', async () => {
    const { store } = setUp(START);
    store.noteConflictCopies({ [COPY]: 'theirs\n', 'journals/notes.txt': 'x' });
    expect(store.getUi().conflicts).toEqual([{ path: COPY, of: DAY, text: 'theirs\n' }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(await kept(store)).toEqual([['other', 'theirs\n']]);
  });

  it('made by a write are noted with the other version and both versions kept', async () => {
    const { host, store } = setUp();
    host.folders.get(DIR)!.set(DAY, 'theirs\n');
    store.saveJournal('2024-05-01', 'mine\n');
    expect(await store.flushPersist()).toBe(true);
    const [conflict] = store.getUi().conflicts;
    expect(conflict?.of).toBe(DAY);
    expect(conflict?.text).toBe('theirs\n');
    expect(host.filesOf(DIR)?.[conflict?.path ?? '']).toBe('theirs\n');
    await vi.advanceTimersByTimeAsync(0);
    expect((await kept(store)).map(([, text]) => text).sort()).toEqual(['morning\n', 'theirs\n']);
  });

  test.each<[ConflictChoice, string]>([
    ['mine', 'morning\n'],
    ['other', 'theirs\n'],
    [
      'both',
      'morning\n\n--- The other version, from "journals/2024-05-01.conflict-20261216-102205.md" on 2026-12-16 at 10:22: ---\n\ntheirs\n',
    ],
  ])(
    'settled as %s end with the right file, no copy, and both versions kept',
    async (choice, text) => {
      const { host, store } = setUp(START, { [COPY]: 'theirs\n' });
      store.noteConflictCopies({ [COPY]: 'theirs\n' });
      expect(await store.settleConflict(COPY, choice)).toBe(true);
      expect(host.filesOf(DIR)?.[DAY]).toBe(text);
      expect(host.filesOf(DIR)?.[COPY]).toBeUndefined();
      expect(store.getUi().conflicts).toEqual([]);
      const texts = (await kept(store)).map(([, t]) => t);
      expect(texts).toContain('morning\n');
      expect(texts).toContain('theirs\n');
    },
  );

  it('are not settled when the history cannot keep both versions: nothing changes', async () => {
    const { host, store } = setUp(START, { [COPY]: 'theirs\n' });
    store.noteConflictCopies({ [COPY]: 'theirs\n' });
    host.historyBroken = true;
    expect(await store.settleConflict(COPY, 'other')).toBe(false);
    expect(host.filesOf(DIR)?.[COPY]).toBe('theirs\n');
    expect(host.filesOf(DIR)?.[DAY]).toBe('morning\n');
    expect(store.getUi().conflicts.length).toBe(1);
  });
});

describe('the archive of versions', () => {
  const NOW = new Date(2026, 5, 15, 12).getTime();

  it('keeps an equal version of a file once', () => {
    let archive = emptyArchive(1000);
    archive = keepInArchive(archive, { [DAY]: 'a' }, 'writing', NOW - 2);
    archive = keepInArchive(archive, { [DAY]: 'b' }, 'outside', NOW - 1);
    archive = keepInArchive(archive, { [DAY]: 'a' }, 'restore', NOW);
    expect(listVersions(archive, DAY).map((v) => v.reason)).toEqual(['outside', 'writing']);
  });

  it('thins every file by age when any file gets a version', () => {
    let archive = emptyArchive(1000);
    archive = keepInArchive(archive, { [DAY]: 'a' }, 'writing', NOW - 100 * DAY_MS);
    archive = keepInArchive(archive, { [DAY]: 'b' }, 'writing', NOW - 100 * DAY_MS + 3600_000);
    archive = keepInArchive(archive, { 'notebooks/idea.md': 'c' }, 'writing', NOW);
    expect(listVersions(archive, DAY).length).toBe(1);
  });

  it('thins by age: a month whole, one a day for a year, then one a month', () => {
    const times = [
      NOW - DAY_MS,
      NOW - DAY_MS - 60000,
      NOW - 40 * DAY_MS,
      NOW - 40 * DAY_MS - 60000,
      NOW - 400 * DAY_MS,
      NOW - 400 * DAY_MS - DAY_MS,
    ];
    const dropped = versionsToThin(times, NOW);
    expect(dropped).toContain(3);
    for (const kept of [0, 1, 2, 4]) expect(dropped).not.toContain(kept);
  });

  it('drops the oldest versions beyond its limit', () => {
    let archive = emptyArchive(10_000);
    for (let i = 0; i < 5; i++) {
      archive = keepInArchive(
        archive,
        { [`journals/2024-05-0${i + 1}.md`]: 'x'.repeat(3000) + i },
        'writing',
        NOW + i,
      );
    }
    expect(Object.keys(archive.files)).toEqual([
      'journals/2024-05-03.md',
      'journals/2024-05-04.md',
      'journals/2024-05-05.md',
    ]);
    expect(Object.keys(withArchiveLimit(archive, 4000).files)).toEqual(['journals/2024-05-05.md']);
  });
});

describe('the history without the host', () => {
  it('lies in local storage, keeps writing sessions and stays within its bound', async () => {
    const items = new Map<string, string>();
    const storage = {
      getItem: (key: string) => items.get(key) ?? null,
      setItem: (key: string, value: string) => void items.set(key, value),
    };
    const store = createJournalStore({ host: null, storage });
    store.saveJournal('2024-05-01', 'first\n');
    store.saveJournal('2024-05-01', 'first\nsecond\n');
    store.saveJournalCommit('2024-05-01');
    store.saveJournal('2024-05-01', 'third\n');
    await vi.advanceTimersByTimeAsync(0);
    expect(await kept(store)).toEqual([['writing', 'first\nsecond\n']]);
    expect(items.get(HISTORY_STORAGE_KEY)).toContain('first\\nsecond');
    const usage = await store.history.setLimit(1);
    expect(usage.limitBytes).toBe(1024 * 1024);
    for (let i = 0; i < 40; i++) {
      store.saveJournalCommit('2024-05-02');
      store.saveJournal('2024-05-02', `${i}`.repeat(40_000));
    }
    await vi.advanceTimersByTimeAsync(0);
    expect((await store.history.usage()).bytes).toBeLessThanOrEqual(1024 * 1024);
  });
});

// The fake host of these tests stands for the real one, whose own tests check the same rules.
export type { FakeHost };
