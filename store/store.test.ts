import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, parseState, stateToJson, type JournalState } from '../model/state';
import { SIDECAR_NAME, stateToFiles } from './folder';
import { makeFolderAgain } from './lifecycle';
import {
  createJournalStore,
  DAMAGED_ENTRY_NOT_KEPT_MESSAGE,
  damagedEntryKeptMessage,
  folderGoneMessage,
  LEGACY_STORAGE_KEY,
  STORAGE_KEY,
  WRITE_DELAY_MS,
  WRITE_FAILED_MESSAGE,
  type JournalStore,
  type StateStorage,
} from './store';
import { createFakeHost, HOST_FAILURE, type FakeHost } from './testing/fakeHost';
import { makeFiledKey } from '../model/clips';

const DIR = '/home/user/Dovrel';

function journal(parts: Partial<JournalState>): JournalState {
  return { ...emptyState(), ...parts };
}

/** A journal with two days, one keyword with a filed clip in its notebook. */
const SAMPLE = journal({
  journals: { '2024-05-01': 'first day\n', '2024-05-02': '/idea buy a lamp\n\n' },
  keywords: ['idea'],
  notebooks: { idea: '2024-05-02 — buy a lamp\n' },
  filed: [makeFiledKey('2024-05-02', 'idea', 'buy a lamp')],
});

/** A desktop store over a fake host whose folder already holds `state` (else it is empty). */
function desktopStore(state?: JournalState): { store: JournalStore; host: FakeHost } {
  const host = createFakeHost();
  host.addFolder(DIR, state === undefined ? {} : { ...stateToFiles(state) });
  const store = createJournalStore({ host, storage: null });
  store.setDataDir(DIR);
  store.hydrate(state ?? emptyState(), { versions: host.versionsOf(DIR) });
  return { store, host };
}

/** Matches any text that holds the given text. */
function containing(text: string): string {
  return expect.stringContaining(text) as string;
}

/** Lets every settled promise run its continuations without moving the clock. */
async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('write-behind', () => {
  it('writes once, 300 ms after the last of a burst of changes', async () => {
    const { store, host } = desktopStore();
    for (const text of ['a', 'ab', 'abc']) {
      store.saveJournal('2024-05-01', text);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(host.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS - 100 - 1);
    expect(host.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.plainCalls()).toEqual([
      { command: 'write_files', args: { root: DIR, files: { 'journals/2024-05-01.md': 'abc' } } },
    ]);
  });

  test.each<{ name: string; change: (store: JournalStore) => void; calls: unknown[] }>([
    {
      name: 'a keyword alone sends only the sidecar',
      change: (store) => store.saveKeyword('work'),
      calls: [
        {
          command: 'write_files',
          args: { root: DIR, files: { [SIDECAR_NAME]: containing('"work"') } },
        },
      ],
    },
    {
      name: 'a day made blank is removed, without the unchanged sidecar',
      change: (store) => store.saveJournal('2024-05-01', '  \n'),
      calls: [{ command: 'remove_files', args: { root: DIR, paths: ['journals/2024-05-01.md'] } }],
    },
    {
      name: 'days first, then the sidecar, then removals',
      change: (store) => {
        store.saveJournal('2024-05-01', '');
        store.saveJournal('2024-05-03', 'third day\n');
        store.saveKeyword('work');
      },
      calls: [
        {
          command: 'write_files',
          args: { root: DIR, files: { 'journals/2024-05-03.md': 'third day\n' } },
        },
        {
          command: 'write_files',
          args: { root: DIR, files: { [SIDECAR_NAME]: containing('"work"') } },
        },
        { command: 'remove_files', args: { root: DIR, paths: ['journals/2024-05-01.md'] } },
      ],
    },
    {
      name: 'a filed clip writes the day and the notebook together, then the sidecar',
      change: (store) => store.saveJournal('2024-05-03', '/idea a new thought\n\n'),
      calls: [
        {
          command: 'write_files',
          args: {
            root: DIR,
            files: {
              'journals/2024-05-03.md': '/idea a new thought\n\n',
              'notebooks/idea.md': containing('a new thought'),
            },
          },
        },
        {
          command: 'write_files',
          args: { root: DIR, files: { [SIDECAR_NAME]: containing('a new thought') } },
        },
      ],
    },
    {
      name: 'a refused keyword publishes but sends nothing',
      change: (store) => store.saveKeyword('my notes'),
      calls: [],
    },
  ])('$name', async ({ change, calls }) => {
    const { store, host } = desktopStore(SAMPLE);
    change(store);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(host.plainCalls()).toEqual(calls);
  });

  it('runs one attempt at a time, and a change made meanwhile goes into the next one', async () => {
    const { store, host } = desktopStore();
    const first = host.hold('writeFiles');
    store.saveJournal('2024-05-01', 'one');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    await first.reached;
    store.saveJournal('2024-05-02', 'two');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS * 3);
    expect(host.commandNames()).toEqual(['write_files']);
    first.release();
    await settle();
    expect(host.calls.map((call) => call.args.files)).toEqual([
      { 'journals/2024-05-01.md': 'one' },
      { 'journals/2024-05-02.md': 'two' },
    ]);
  });

  it('sends every command of an attempt to the folder it began with', async () => {
    const { store, host } = desktopStore();
    const held = host.hold('writeFiles');
    store.saveJournal('2024-05-01', 'one');
    store.saveKeyword('idea');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    await held.reached;
    store.setDataDir('/elsewhere');
    held.release();
    await settle();
    expect(host.calls.map((call) => call.args.root)).toEqual([DIR, DIR]);
  });

  test.each([
    { failure: HOST_FAILURE, message: WRITE_FAILED_MESSAGE },
    { failure: new Error('The disk is full.'), message: 'The disk is full.' },
    { failure: new Error(''), message: WRITE_FAILED_MESSAGE },
  ])('a failed write shows "$message" and is sent again with later changes', async (row) => {
    const { store, host } = desktopStore();
    host.failNext('writeFiles', row.failure);
    store.saveJournal('2024-05-01', 'one');
    expect(await store.flushPersist()).toBe(false);
    expect(store.getUi().persistError).toBe(row.message);

    store.saveJournal('2024-05-02', 'two');
    expect(await store.flushPersist()).toBe(true);
    expect(store.getUi().persistError).toBeNull();
    expect(host.calls.at(-1)?.args.files).toEqual({
      'journals/2024-05-01.md': 'one',
      'journals/2024-05-02.md': 'two',
    });
  });

  it('clears a message set by anyone else with the next successful write', async () => {
    const { store } = desktopStore();
    store.setPersistError('Could not export markdown.');
    store.saveJournal('2024-05-01', 'one');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(store.getUi().persistError).toBeNull();
  });

  it('does not write at all before a folder is known, and reports typed words unsaved', async () => {
    const host = createFakeHost();
    const store = createJournalStore({ host, storage: null });
    expect(await store.flushPersist()).toBe(true);
    store.saveJournal('2024-05-01', 'one');
    expect(await store.flushPersist()).toBe(false);
    expect(host.calls).toEqual([]);
  });
});

describe('a journal folder that is gone while the program runs', () => {
  test.each<[string, (store: JournalStore) => void]>([
    ['a change', (store) => store.saveJournal('2024-05-03', 'typed after it went\n')],
    ['a keyword', (store) => store.saveKeyword('later')],
  ])(
    'is not made again after %s: the journal stays in memory and nothing is written',
    async (_name, change) => {
      const { store, host } = desktopStore(SAMPLE);
      host.folders.delete(DIR);
      change(store);
      await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
      expect(await store.flushPersist()).toBe(false);
      expect(host.filesOf(DIR)).toBeUndefined();
      expect(host.commandNames()).toEqual([]);
      expect(store.getUi()).toMatchObject({
        persistError: folderGoneMessage(DIR),
        persistAction: 'folder-gone',
      });
      expect(store.writeGate()).toEqual({ kind: 'held', folder: DIR, reason: 'gone' });
      expect(store.hasUnsavedChanges()).toBe(true);

      // Made again on the user's word, it receives the whole journal, and then only differences.
      makeFolderAgain({ store, host });
      expect(await store.flushPersist()).toBe(true);
      expect(host.filesOf(DIR)).toEqual({ ...stateToFiles(store.getState()) });
      expect(store.getUi().persistError).toBeNull();
      const calls = host.calls.length;
      store.saveJournal('2024-05-01', 'first day, edited\n');
      expect(await store.flushPersist()).toBe(true);
      expect(host.plainCalls().slice(calls)).toEqual([
        {
          command: 'write_files',
          args: { root: DIR, files: { 'journals/2024-05-01.md': 'first day, edited\n' } },
        },
      ]);
    },
  );

  it('found gone by the write itself (no look first), stops there and asks', async () => {
    const fake = createFakeHost();
    fake.addFolder(DIR, { ...stateToFiles(SAMPLE) });
    const host = { ...fake, readFiles: undefined };
    const store = createJournalStore({ host, storage: null });
    store.setDataDir(DIR);
    store.hydrate(SAMPLE, { versions: fake.versionsOf(DIR) });
    fake.folders.delete(DIR);
    store.saveJournal('2024-05-03', 'typed after it went\n');
    expect(await store.flushPersist()).toBe(false);
    // The one batch that met the missing folder is all it holds.
    expect(fake.filesOf(DIR)).toEqual({ 'journals/2024-05-03.md': 'typed after it went\n' });
    expect(store.getUi().persistAction).toBe('folder-gone');
    store.saveJournal('2024-05-04', 'more\n');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(Object.keys(fake.filesOf(DIR) ?? {})).toEqual(['journals/2024-05-03.md']);
  });

  it('a folder not there at the first start is simply made by the first write', async () => {
    const host = createFakeHost();
    const store = createJournalStore({ host, storage: null });
    store.setDataDir(DIR);
    store.hydrate(emptyState(), { folderMissing: true });
    store.saveJournal('2024-05-03', 'first words\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)).toMatchObject({ 'journals/2024-05-03.md': 'first words\n' });
    expect(store.getUi().persistError).toBeNull();
  });

  it('is written once when a retry sends everything anyway', async () => {
    const { store, host } = desktopStore(SAMPLE);
    host.folders.delete(DIR);
    store.retryPersist();
    expect(await store.flushPersist()).toBe(true);
    expect(host.commandNames()).toEqual(['write_files', 'write_files']);
    expect(host.filesOf(DIR)).toEqual({ ...stateToFiles(SAMPLE) });
  });
});

describe('a journal folder without a sidecar', () => {
  const NO_SIDECAR = journal({ journals: { '2024-05-01': 'first day\n' } });
  const EMPTY_SIDECAR = stateToFiles(emptyState())[SIDECAR_NAME];

  function storeWithoutSidecar(): { store: JournalStore; host: FakeHost } {
    const host = createFakeHost();
    host.addFolder(DIR, { 'journals/2024-05-01.md': 'first day\n' });
    const store = createJournalStore({ host, storage: null });
    store.setDataDir(DIR);
    store.hydrate(NO_SIDECAR, { sidecarMissing: true, versions: host.versionsOf(DIR) });
    return { store, host };
  }

  test.each<[string, (store: JournalStore) => void, unknown[]]>([
    [
      'a changed day',
      (store) => store.saveJournal('2024-05-01', 'edited\n'),
      [{ 'journals/2024-05-01.md': 'edited\n' }, { [SIDECAR_NAME]: EMPTY_SIDECAR }],
    ],
    [
      'a removed day',
      (store) => store.saveJournal('2024-05-01', ''),
      [{ [SIDECAR_NAME]: EMPTY_SIDECAR }, ['journals/2024-05-01.md']],
    ],
  ])(
    'receives the sidecar with %s, after the days and before removals',
    async (_name, change, args) => {
      const { store, host } = storeWithoutSidecar();
      change(store);
      expect(await store.flushPersist()).toBe(true);
      expect(host.plainCalls().map((call) => call.args.files ?? call.args.paths)).toEqual(args);
      // Once it is there it goes only when it changes.
      store.saveJournal('2024-05-02', 'next\n');
      const calls = host.calls.length;
      expect(await store.flushPersist()).toBe(true);
      expect(host.calls.slice(calls).map((call) => call.args.files)).toEqual([
        { 'journals/2024-05-02.md': 'next\n' },
      ]);
    },
  );

  it('is not written by a flush that has nothing else to write', async () => {
    const { store, host } = storeWithoutSidecar();
    expect(store.hasUnsavedChanges()).toBe(false);
    expect(await store.flushPersist()).toBe(true);
    expect(host.calls).toEqual([]);
  });

  it('tries the sidecar again when its write failed', async () => {
    const { store, host } = storeWithoutSidecar();
    store.saveJournal('2024-05-01', 'edited\n');
    host.failNext('writeFiles');
    expect(await store.flushPersist()).toBe(false);
    store.saveJournal('2024-05-01', 'edited again\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)).toEqual({
      'journals/2024-05-01.md': 'edited again\n',
      [SIDECAR_NAME]: EMPTY_SIDECAR,
    });
  });

  it('is forgotten when another journal is hydrated', async () => {
    const { store, host } = storeWithoutSidecar();
    store.hydrate(NO_SIDECAR, { versions: host.versionsOf(DIR) });
    store.saveJournal('2024-05-01', 'edited\n');
    expect(await store.flushPersist()).toBe(true);
    expect(host.plainCalls().map((call) => call.command)).toEqual(['write_files']);
  });
});

describe('flushPersist', () => {
  it('writes a pending change at once', async () => {
    const { store, host } = desktopStore();
    store.saveJournal('2024-05-01', 'one');
    expect(await store.flushPersist()).toBe(true);
    expect(host.commandNames()).toEqual(['write_files']);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS * 2);
    expect(host.commandNames()).toEqual(['write_files']);
  });

  it('also writes a change made while its attempt waited for the host', async () => {
    const { store, host } = desktopStore();
    const held = host.hold('writeFiles');
    store.saveJournal('2024-05-01', 'one');
    const flushed = store.flushPersist();
    await held.reached;
    store.saveJournal('2024-05-02', 'two');
    held.release();
    expect(await flushed).toBe(true);
    expect(host.filesOf(DIR)).toEqual({
      'journals/2024-05-01.md': 'one',
      'journals/2024-05-02.md': 'two',
    });
  });

  test.each([
    { force: false, earlierFailure: false, result: true, written: false },
    { force: false, earlierFailure: true, result: false, written: false },
    { force: true, earlierFailure: true, result: true, written: true },
  ])(
    'while paused, force $force after a failure $earlierFailure yields $result',
    async ({ force, earlierFailure, result, written }) => {
      const { store, host } = desktopStore();
      if (earlierFailure) {
        host.failNext('writeFiles');
        store.saveJournal('2024-05-01', 'zero');
        await store.flushPersist();
      }
      store.pauseDesktopPersist();
      store.saveJournal('2024-05-01', 'one');
      const callsBefore = host.calls.length;
      expect(await store.flushPersist(force)).toBe(result);
      expect(host.calls.length > callsBefore).toBe(written);
      // A paused store starts no timer.
      await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS * 2);
      expect(host.calls.length > callsBefore).toBe(written);
    },
  );

  it('resuming writes what changed during the pause after the write delay', async () => {
    const { store, host } = desktopStore();
    store.pauseDesktopPersist();
    store.saveJournal('2024-05-01', 'one');
    store.resumeDesktopPersist();
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS - 1);
    expect(host.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.filesOf(DIR)).toEqual({ 'journals/2024-05-01.md': 'one' });
  });
});

describe('retryPersist', () => {
  it('after a failure sends every file and the sidecar, and removes nothing', async () => {
    const { store, host } = desktopStore(SAMPLE);
    host.failNext('removeFiles');
    store.saveJournal('2024-05-01', '');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(store.getUi().persistError).toBe(WRITE_FAILED_MESSAGE);
    host.calls.length = 0;

    store.retryPersist();
    await settle();
    expect(host.commandNames()).toEqual(['write_files', 'write_files']);
    expect(Object.keys(host.calls[0]?.args.files as object)).toEqual([
      'journals/2024-05-02.md',
      'notebooks/idea.md',
    ]);
    expect(Object.keys(host.calls[1]?.args.files as object)).toEqual([SIDECAR_NAME]);
    expect(store.getUi().persistError).toBeNull();
  });

  it('does nothing while paused', async () => {
    const { store, host } = desktopStore(SAMPLE);
    store.pauseDesktopPersist();
    store.retryPersist();
    await settle();
    expect(host.calls).toEqual([]);
  });
});

describe('hydrate', () => {
  it('abandons an attempt waiting for the host, without a message', async () => {
    const { store, host } = desktopStore();
    const held = host.hold('writeFiles');
    store.saveJournal('2024-05-01', 'one');
    store.saveKeyword('idea');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    await held.reached;
    store.hydrate(SAMPLE);
    held.reject(HOST_FAILURE);
    await settle();
    // The sidecar of the abandoned attempt is never sent.
    expect(host.commandNames()).toEqual(['write_files']);
    expect(store.getUi().persistError).toBeNull();
    expect(await store.flushPersist()).toBe(true);
    expect(host.commandNames()).toEqual(['write_files']);
    expect(store.getState()).toEqual(SAMPLE);
  });

  it('clears the failed flag but keeps the message', async () => {
    const { store, host } = desktopStore();
    host.failNext('writeFiles');
    store.saveJournal('2024-05-01', 'one');
    expect(await store.flushPersist()).toBe(false);
    store.hydrate(SAMPLE);
    expect(await store.flushPersist()).toBe(true);
    expect(store.getUi().persistError).toBe(WRITE_FAILED_MESSAGE);
  });

  it('normalises what it is given', () => {
    const { store } = desktopStore();
    store.hydrate(journal({ keywords: [' /Idea ', 'idea', 'bad name'] }));
    expect(store.getState().keywords).toEqual(['idea']);
  });
});

describe('operations and notification', () => {
  it('keeps no half of a surrogate pair, which no file could hold', async () => {
    const { store, host } = desktopStore(SAMPLE);
    store.saveJournal('2024-05-01', 'first day \uD83D\n');
    store.saveNotebook('idea', 'a lamp \uDCA1\n');
    expect(store.getUi().state.journals['2024-05-01']).toBe('first day \uFFFD\n');
    expect(store.getUi().state.notebooks.idea).toBe('a lamp \uFFFD\n');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(host.filesOf(DIR)).toMatchObject({
      'journals/2024-05-01.md': 'first day \uFFFD\n',
      'notebooks/idea.md': 'a lamp \uFFFD\n',
    });
  });

  it('keeps the snapshot record until the next notification, in subscription order', () => {
    const { store } = desktopStore(SAMPLE);
    const order: string[] = [];
    store.subscribe(() => order.push('first'));
    const stop = store.subscribe(() => order.push('second'));
    const before = store.getUi();
    expect(store.getUi()).toBe(before);
    store.saveNotebook('idea', 'rewritten\n');
    const after = store.getUi();
    expect(after).not.toBe(before);
    expect(after.state.notebooks.idea).toBe('rewritten\n');
    expect(before.state.notebooks.idea).toBe(SAMPLE.notebooks.idea);
    stop();
    store.setPersistError('x');
    expect(order).toEqual(['first', 'second', 'first']);
  });

  test.each<{
    name: string;
    run: (store: JournalStore) => boolean;
    result: boolean;
    notifies: boolean;
  }>([
    {
      name: 'a rename to an existing keyword',
      run: (store) => store.saveRenamedKeyword('idea', 'work'),
      result: false,
      notifies: false,
    },
    {
      name: 'a rename to a new name',
      run: (store) => store.saveRenamedKeyword('idea', 'ideas'),
      result: true,
      notifies: true,
    },
    {
      name: 'a commit that files nothing',
      run: (store) => store.saveJournalCommit('2024-05-01'),
      result: false,
      notifies: false,
    },
    {
      name: 'a commit that files the open clip',
      run: (store) => store.saveJournalCommit('2024-05-03'),
      result: true,
      notifies: true,
    },
    {
      name: 'filing every open clip',
      run: (store) => store.saveAllOpenClips(),
      result: true,
      notifies: true,
    },
  ])('$name returns $result and notifies: $notifies', async ({ run, result, notifies }) => {
    const { store, host } = desktopStore(
      journal({
        ...SAMPLE,
        keywords: ['idea', 'work'],
        journals: { ...SAMPLE.journals, '2024-05-03': '/idea still open' },
      }),
    );
    const listener = vi.fn();
    store.subscribe(listener);
    expect(run(store)).toBe(result);
    expect(listener).toHaveBeenCalledTimes(notifies ? 1 : 0);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(host.calls.length > 0).toBe(notifies);
  });

  it('replaceState normalises, publishes and writes the difference', async () => {
    const { store, host } = desktopStore(SAMPLE);
    store.replaceState(journal({ journals: { '2024-06-01': 'new\n' }, keywords: ['/Idea'] }));
    expect(store.getState().keywords).toEqual(['idea']);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(host.filesOf(DIR)).toMatchObject({ 'journals/2024-06-01.md': 'new\n' });
    expect(host.plainCalls().at(-1)).toEqual({
      command: 'remove_files',
      args: {
        root: DIR,
        paths: ['journals/2024-05-01.md', 'journals/2024-05-02.md', 'notebooks/idea.md'],
      },
    });
  });
});

describe('writes held back for an unread folder', () => {
  it('keeps changes in memory, reports them unsaved, and writes once released', async () => {
    const { store, host } = desktopStore();
    store.holdWrites(DIR.toUpperCase());
    store.saveJournal('2024-05-01', 'one');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    store.resumeDesktopPersist();
    store.retryPersist();
    expect(await store.flushPersist()).toBe(false);
    expect(await store.flushPersist(true)).toBe(false);
    expect(host.calls).toEqual([]);
    expect(store.getState().journals).toEqual({ '2024-05-01': 'one' });

    // Another folder is not held; being new, it receives the whole journal.
    store.setDataDir('/other');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf('/other')).toEqual({ ...stateToFiles(store.getState()) });

    store.setDataDir(DIR);
    store.releaseWrites();
    store.saveJournal('2024-05-01', 'two');
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(DIR)).toEqual({ 'journals/2024-05-01.md': 'two' });
  });

  it('reports a held folder without changes as saved', async () => {
    const { store } = desktopStore(SAMPLE);
    store.holdWrites(DIR);
    expect(await store.flushPersist()).toBe(true);
  });
});

/** A local storage double; `refuse` makes every write throw, `broken` every access. */
function memoryStorage(
  items: Record<string, string> = {},
  mode: 'ok' | 'refuse' | 'broken' = 'ok',
): StateStorage & { items: Map<string, string> } {
  const map = new Map(Object.entries(items));
  return {
    items: map,
    getItem(key) {
      if (mode === 'broken') throw new Error('denied');
      return map.get(key) ?? null;
    },
    setItem(key, value) {
      if (mode !== 'ok') throw new Error('quota');
      map.set(key, value);
    },
  };
}

describe('local storage mode', () => {
  it('stores the whole state under the current key after every operation', () => {
    const storage = memoryStorage();
    const store = createJournalStore({ host: null, storage });
    store.saveKeyword('idea');
    store.saveJournal('2024-05-01', '/idea a thought\n\n');
    expect(storage.items.get(STORAGE_KEY)).toBe(stateToJson(store.getState()));
    expect(store.getState().filed).toHaveLength(1);
  });

  it('on a large journal whose save is slow, saves typing when it pauses and when the page flushes', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => clock);
    try {
      const storage = memoryStorage();
      const slowSet = storage.setItem.bind(storage);
      const setItem = vi.spyOn(storage, 'setItem').mockImplementation((key, value) => {
        clock += 200;
        slowSet(key, value);
      });
      const store = createJournalStore({ host: null, storage });
      const long = 'a long day\n'.repeat(8000);
      store.saveJournal('2024-05-01', long);
      expect(setItem).toHaveBeenCalledTimes(1);
      for (const typed of ['x', 'xy', 'xyz']) {
        store.saveJournal('2024-05-01', long + typed);
        clock += 50;
        vi.advanceTimersByTime(50);
      }
      expect(setItem).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(WRITE_DELAY_MS);
      expect(setItem).toHaveBeenCalledTimes(2);
      expect(parseState(storage.items.get(STORAGE_KEY)).journals).toEqual({
        '2024-05-01': long + 'xyz',
      });

      store.saveJournal('2024-05-01', long + 'xyz!');
      expect(setItem).toHaveBeenCalledTimes(2);
      expect(await store.flushPersist()).toBe(true);
      expect(createJournalStore({ host: null, storage }).getState().journals).toEqual({
        '2024-05-01': long + 'xyz!',
      });
    } finally {
      now.mockRestore();
      vi.useRealTimers();
    }
  });

  test.each<{
    name: string;
    items: Record<string, string>;
    journals: Record<string, string>;
    stored: string | undefined;
  }>([
    {
      name: 'the current key wins over the legacy one',
      items: {
        [STORAGE_KEY]: stateToJson(journal({ journals: { '2024-05-01': 'new' } })),
        [LEGACY_STORAGE_KEY]: JSON.stringify({ version: 1, entries: { '2023-01-01': 'old' } }),
      },
      journals: { '2024-05-01': 'new' },
      stored: stateToJson(journal({ journals: { '2024-05-01': 'new' } })),
    },
    {
      name: 'the legacy form is migrated at once and left in place',
      items: {
        [LEGACY_STORAGE_KEY]: JSON.stringify({ version: 1, entries: { '2023-01-01': 'old' } }),
      },
      journals: { '2023-01-01': 'old' },
      stored: stateToJson(journal({ journals: { '2023-01-01': 'old' } })),
    },
    {
      name: 'an empty current key falls back to the legacy one',
      items: {
        [STORAGE_KEY]: '',
        [LEGACY_STORAGE_KEY]: JSON.stringify({ version: 1, entries: { '2023-01-01': 'old' } }),
      },
      journals: { '2023-01-01': 'old' },
      stored: stateToJson(journal({ journals: { '2023-01-01': 'old' } })),
    },
    { name: 'nothing stored', items: {}, journals: {}, stored: undefined },
  ])('start: $name', ({ items, journals, stored }) => {
    const storage = memoryStorage(items);
    const store = createJournalStore({ host: null, storage });
    expect(store.getState().journals).toEqual(journals);
    expect(storage.items.get(STORAGE_KEY)).toBe(stored);
    expect(storage.items.get(LEGACY_STORAGE_KEY)).toBe(items[LEGACY_STORAGE_KEY]);
  });

  test.each(['refuse', 'broken'] as const)('storage that is %s fails silently', async (mode) => {
    const store = createJournalStore({ host: null, storage: memoryStorage({}, mode) });
    store.saveJournal('2024-05-01', 'one');
    expect(store.getState().journals).toEqual({ '2024-05-01': 'one' });
    expect(await store.flushPersist()).toBe(true);
    expect(store.getUi().persistError).toBeNull();
  });

  it('never writes local storage with the host present', async () => {
    const storage = memoryStorage();
    const store = createJournalStore({ host: createFakeHost(), storage });
    store.saveJournal('2024-05-01', 'one');
    await store.flushPersist();
    expect(storage.items.size).toBe(0);
  });

  describe('a damaged entry', () => {
    const DAMAGED = '{"version":2,"journals":{"2024-05-01":"half a wr';
    const NOW = new Date('2026-12-16T18:20:05.250Z');
    const KEPT = 'dovrel.v2.damaged-2026-12-16T18:20:05';

    beforeEach(() => {
      vi.setSystemTime(NOW);
    });

    test.each([
      ['text that is not JSON', DAMAGED],
      ['JSON that is no journal', '[1,2,3]'],
      ['a journal of an unknown version', '{"version":3,"journals":{}}'],
    ])('%s is kept under a key of its own before anything replaces it', (_name, text) => {
      const storage = memoryStorage({ [STORAGE_KEY]: text });
      const store = createJournalStore({ host: null, storage });
      expect(storage.items.get(KEPT)).toBe(text);
      expect(store.getUi().notice).toEqual({
        id: 1,
        text: damagedEntryKeptMessage(KEPT),
        lasting: true,
      });
      store.saveJournal('2024-05-01', 'new words');
      expect(storage.items.get(KEPT)).toBe(text);
      expect(parseState(storage.items.get(STORAGE_KEY)).journals).toEqual({
        '2024-05-01': 'new words',
      });

      // The next start finds a readable journal and says nothing.
      expect(createJournalStore({ host: null, storage }).getUi().notice).toBeNull();
    });

    it('never overwrites an earlier copy kept in the same second', () => {
      const storage = memoryStorage({ [STORAGE_KEY]: DAMAGED, [KEPT]: 'older copy' });
      createJournalStore({ host: null, storage });
      expect(storage.items.get(KEPT)).toBe('older copy');
      expect(storage.items.get(`${KEPT}-2`)).toBe(DAMAGED);
    });

    it('is left alone, and nothing is saved over it, when no copy can be kept', () => {
      const storage = memoryStorage({ [STORAGE_KEY]: DAMAGED });
      const setItem = vi.spyOn(storage, 'setItem').mockImplementation(() => {
        throw new Error('quota');
      });
      const store = createJournalStore({ host: null, storage });
      expect(store.getUi().notice?.text).toBe(DAMAGED_ENTRY_NOT_KEPT_MESSAGE);
      setItem.mockRestore();
      store.saveJournal('2024-05-01', 'new words');
      expect([...storage.items]).toEqual([[STORAGE_KEY, DAMAGED]]);
    });

    it('is not touched with the host present, which never reads local storage for the journal', () => {
      const storage = memoryStorage({ [STORAGE_KEY]: DAMAGED });
      const store = createJournalStore({ host: createFakeHost(), storage });
      expect([...storage.items]).toEqual([[STORAGE_KEY, DAMAGED]]);
      expect(store.getUi().notice).toBeNull();
    });
  });
});
