import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, type JournalState } from '../model/state';
import { SIDECAR_NAME, stateToFiles } from './folder';
import {
  CHANGE_FOLDER_FAILED_MESSAGE,
  changeFolder,
  DAMAGED_SIDECAR_MESSAGE,
  FOLDER_UNREADABLE_MESSAGE,
  folderSwitchDecision,
  loadJournalFolder,
  MISSING_SIDECAR_MESSAGE,
  OPEN_FOLDER_FAILED_MESSAGE,
  openFolder,
  PICK_FOLDER_FAILED_MESSAGE,
  REMEMBER_FOLDER_FAILED_MESSAGE,
  retrySave,
  UNSAVED_CHANGES_MESSAGE,
  type FolderContext,
} from './lifecycle';
import { createJournalStore, WRITE_DELAY_MS, WRITE_FAILED_MESSAGE } from './store';
import { createFakeHost, HOST_FAILURE, type FakeHost } from './testing/fakeHost';
import { makeFiledKey } from '../model/clips';

const HOME = '/home/user/Dovrel';
const OTHER = '/media/stick/Journal';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2024-05-01': 'first day\n', '2024-05-02': '/idea buy a lamp\n\n' },
  keywords: ['idea'],
  notebooks: { idea: '2024-05-02 — buy a lamp\n' },
  filed: [makeFiledKey('2024-05-02', 'idea', 'buy a lamp')],
};

function filesOf(state: JournalState): Record<string, string> {
  return { ...stateToFiles(state) };
}

/** A fresh store over the host, not yet loaded. */
function context(host: FakeHost): FolderContext {
  return { store: createJournalStore({ host, storage: null }), host };
}

/** A store that has run the start-up load with `HOME` remembered and holding `state`. */
async function started(state: JournalState = SAMPLE): Promise<FolderContext & { host: FakeHost }> {
  const host = createFakeHost();
  host.settings = { dataDir: HOME };
  host.addFolder(HOME, filesOf(state));
  const ctx = context(host);
  await loadJournalFolder(ctx);
  host.calls.length = 0;
  return { ...ctx, host };
}

/** Makes a change and lets the write delay pass. */
async function typeAndWait(ctx: FolderContext, text = 'typed later\n'): Promise<void> {
  ctx.store.saveJournal('2024-07-01', text);
  await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('folderSwitchDecision', () => {
  test.each<[string | null, string, string[], string]>([
    ['D:\\Data\\Journal\\', 'd:/data/journal', ['journals/2024-05-01.md'], 'same'],
    [null, 'd:/data/journal', [], 'write'],
    ['/a', '/b', ['notebooks/idea.md'], 'load'],
    ['/a', '/b', ['dovrel.json'], 'load'],
    ['/a', '/b', ['notes.txt', 'journals/notes.md', 'Journals/2024-05-01.md'], 'write'],
  ])('%s → %s with %j is %s', (current, picked, paths, decision) => {
    expect(folderSwitchDecision(current, picked, paths)).toBe(decision);
  });
});

describe('start-up load', () => {
  test.each<{
    name: string;
    remembered: string | null;
    folder?: Record<string, string>;
    unreadable?: boolean;
    journals: Record<string, string>;
    keywords: string[];
    message: string | null;
  }>([
    {
      name: 'a remembered folder with a sound journal',
      remembered: HOME,
      folder: filesOf(SAMPLE),
      journals: SAMPLE.journals,
      keywords: ['idea'],
      message: null,
    },
    {
      name: 'a remembered folder that is gone',
      remembered: HOME,
      journals: {},
      keywords: [],
      message: FOLDER_UNREADABLE_MESSAGE,
    },
    {
      name: 'a folder that cannot be read',
      remembered: HOME,
      folder: filesOf(SAMPLE),
      unreadable: true,
      journals: {},
      keywords: [],
      message: FOLDER_UNREADABLE_MESSAGE,
    },
    {
      name: 'a sidecar that is not JSON',
      remembered: HOME,
      folder: { ...filesOf(SAMPLE), [SIDECAR_NAME]: '{ not json' },
      journals: SAMPLE.journals,
      keywords: [],
      message: DAMAGED_SIDECAR_MESSAGE,
    },
    {
      name: 'day files without a sidecar',
      remembered: HOME,
      folder: { 'journals/2024-05-01.md': 'first day\n' },
      journals: { '2024-05-01': 'first day\n' },
      keywords: [],
      message: MISSING_SIDECAR_MESSAGE,
    },
    {
      name: 'a folder without journal files or sidecar',
      remembered: HOME,
      folder: { 'notes.txt': 'unrelated' },
      journals: {},
      keywords: [],
      message: null,
    },
    {
      name: 'a remembered path that is empty counts as none',
      remembered: '',
      folder: filesOf(SAMPLE),
      journals: SAMPLE.journals,
      keywords: ['idea'],
      message: null,
    },
  ])('$name', async ({ remembered, folder, unreadable, journals, keywords, message }) => {
    const host = createFakeHost();
    host.settings = { dataDir: remembered };
    if (folder !== undefined) host.addFolder(HOME, folder);
    if (unreadable === true) host.unreadable.add(HOME);
    const { store } = context(host);
    await loadJournalFolder({ store, host });
    expect(store.getUi()).toMatchObject({ dataDir: HOME, persistError: message });
    expect(store.getState().journals).toEqual(journals);
    expect(store.getState().keywords).toEqual(keywords);
    expect(host.settings.dataDir).toBe(HOME);
  });

  it('first start in a new default folder: creates and remembers it, and a second start finds it', async () => {
    const host = createFakeHost();
    const ctx = context(host);
    await loadJournalFolder(ctx);
    expect(ctx.store.getUi()).toMatchObject({ dataDir: HOME, persistError: null });
    expect(host.commandNames()).toEqual([
      'load_settings',
      'default_data_dir',
      'read_tree',
      'write_files',
      'save_settings',
    ]);
    expect(host.settings).toEqual({ dataDir: HOME });

    // Started again before anything was written: the remembered folder is there, no message.
    const again = context(host);
    await loadJournalFolder(again);
    expect(again.store.getUi().persistError).toBeNull();

    host.calls.length = 0;
    await typeAndWait(ctx);
    // No keyword was ever registered, yet the first write brings the sidecar, last …
    expect(host.calls.map((call) => Object.keys(call.args.files as object))).toEqual([
      ['journals/2024-07-01.md'],
      [SIDECAR_NAME],
    ]);
    expect(Object.keys(host.filesOf(HOME) ?? {}).sort()).toEqual([
      SIDECAR_NAME,
      'journals/2024-07-01.md',
    ]);

    // … so the next start has nothing to warn about.
    const next = context(host);
    await loadJournalFolder(next);
    expect(next.store.getUi().persistError).toBeNull();
    expect(next.store.getState().journals).toEqual({ '2024-07-01': 'typed later\n' });
  });

  it('a folder with days but no sidecar gets one with the first write, and then loads quietly', async () => {
    const host = createFakeHost();
    host.settings = { dataDir: HOME };
    host.addFolder(HOME, { 'journals/2024-05-01.md': 'first day\n' });
    const ctx = context(host);
    await loadJournalFolder(ctx);
    expect(ctx.store.getUi().persistError).toBe(MISSING_SIDECAR_MESSAGE);

    // A flush with nothing changed writes nothing, the sidecar included.
    await ctx.store.flushPersist();
    expect(host.filesOf(HOME)).toEqual({ 'journals/2024-05-01.md': 'first day\n' });

    await typeAndWait(ctx);
    expect(host.filesOf(HOME)?.[SIDECAR_NAME]).toContain('"keywords": []');
    ctx.store.saveJournal('2024-07-02', 'more\n');
    host.calls.length = 0;
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    // Once it is there it is written only when it changes, as always.
    expect(host.commandNames()).toEqual(['write_files']);

    const next = context(host);
    await loadJournalFolder(next);
    expect(next.store.getUi().persistError).toBeNull();
  });

  it('reports a failure to remember the default folder instead of the sidecar message', async () => {
    const host = createFakeHost();
    host.addFolder(HOME, { ...filesOf(SAMPLE), [SIDECAR_NAME]: 'null' });
    host.failNext('saveSettings');
    const { store } = context(host);
    await loadJournalFolder({ store, host });
    expect(store.getUi().persistError).toBe(REMEMBER_FOLDER_FAILED_MESSAGE);
    expect(store.getState().journals).toEqual(SAMPLE.journals);
  });

  it('passes a failure of the settings on, before any folder is set', async () => {
    const host = createFakeHost();
    host.failNext('loadSettings');
    const { store } = context(host);
    await expect(loadJournalFolder({ store, host })).rejects.toBe(HOST_FAILURE);
    expect(store.getUi()).toMatchObject({ dataDir: null, persistError: null });
  });

  it('does nothing without the host', async () => {
    const store = createJournalStore({ host: null, storage: null });
    await loadJournalFolder({ store, host: null });
    await changeFolder({ store, host: null });
    await openFolder({ store, host: null });
    expect(store.getUi()).toMatchObject({ dataDir: null, persistError: null });
  });
});

describe('a folder left unread at start', () => {
  /** Starts with `HOME` remembered but unreadable, then types into the empty journal. */
  async function unreadStart(typed: boolean) {
    const host = createFakeHost();
    host.settings = { dataDir: HOME };
    host.addFolder(HOME, filesOf(SAMPLE));
    host.unreadable.add(HOME);
    const ctx = context(host);
    await loadJournalFolder(ctx);
    if (typed) await typeAndWait(ctx);
    return { ...ctx, host };
  }

  it('keeps what is typed in memory and writes nothing into the folder', async () => {
    const { store, host } = await unreadStart(true);
    expect(store.getState().journals).toEqual({ '2024-07-01': 'typed later\n' });
    expect(await store.flushPersist()).toBe(false);
    expect(host.commandNames()).toEqual(['load_settings', 'read_tree']);
    expect(store.getUi().persistError).toBe(FOLDER_UNREADABLE_MESSAGE);
  });

  test.each<{
    name: string;
    typed: boolean;
    folder: Record<string, string> | 'gone' | 'unreadable';
    message: string | null;
    held: boolean;
    journals: Record<string, string>;
    written: Record<string, string> | undefined;
  }>([
    {
      name: 'still unreadable: nothing is written',
      typed: true,
      folder: 'unreadable',
      message: FOLDER_UNREADABLE_MESSAGE,
      held: true,
      journals: { '2024-07-01': 'typed later\n' },
      written: filesOf(SAMPLE),
    },
    {
      name: 'readable, with a journal and nothing typed: the journal is loaded',
      typed: false,
      folder: filesOf(SAMPLE),
      message: null,
      held: false,
      journals: SAMPLE.journals,
      written: filesOf(SAMPLE),
    },
    {
      name: 'readable, with a journal and something typed: both are kept apart',
      typed: true,
      folder: filesOf(SAMPLE),
      message: UNSAVED_CHANGES_MESSAGE,
      held: true,
      journals: { '2024-07-01': 'typed later\n' },
      written: filesOf(SAMPLE),
    },
    {
      name: 'gone: the folder is made again with what was typed',
      typed: true,
      folder: 'gone',
      message: null,
      held: false,
      journals: { '2024-07-01': 'typed later\n' },
      written: filesOf({ ...emptyState(), journals: { '2024-07-01': 'typed later\n' } }),
    },
    {
      name: 'readable without journal files: it receives what was typed',
      typed: true,
      folder: { 'notes.txt': 'x' },
      message: null,
      held: false,
      journals: { '2024-07-01': 'typed later\n' },
      written: {
        'notes.txt': 'x',
        ...filesOf({ ...emptyState(), journals: { '2024-07-01': 'typed later\n' } }),
      },
    },
  ])('Retry save, $name', async ({ typed, folder, message, held, journals, written }) => {
    const ctx = await unreadStart(typed);
    const { store, host } = ctx;
    if (folder !== 'unreadable') host.unreadable.delete(HOME);
    if (folder === 'gone') host.folders.delete(HOME);
    else if (folder !== 'unreadable') host.addFolder(HOME, folder);

    await retrySave(ctx);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(store.getUi().persistError).toBe(message);
    expect(store.isHoldingWrites()).toBe(held);
    expect(store.getState().journals).toEqual(journals);
    expect(host.filesOf(HOME)).toEqual(written);
  });

  test.each<{ name: string; typed: boolean; picked: Record<string, string>; switched: boolean }>([
    { name: 'an empty folder takes what was typed', typed: true, picked: {}, switched: true },
    {
      name: 'a journal folder is loaded when nothing was typed',
      typed: false,
      picked: filesOf(SAMPLE),
      switched: true,
    },
    {
      name: 'a journal folder is refused while typed changes are unsaved',
      typed: true,
      picked: filesOf(SAMPLE),
      switched: false,
    },
  ])('Change folder: $name', async ({ typed, picked, switched }) => {
    const ctx = await unreadStart(typed);
    const { store, host } = ctx;
    host.addFolder(OTHER, picked);
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    const before = store.getState();
    await changeFolder(ctx);
    expect(store.getDataDir()).toBe(switched ? OTHER : HOME);
    expect(host.settings.dataDir).toBe(switched ? OTHER : HOME);
    expect(store.getUi().persistError).toBe(switched ? null : UNSAVED_CHANGES_MESSAGE);
    if (typed && switched) expect(host.filesOf(OTHER)).toEqual(filesOf(before));
    // The unread folder is never written.
    expect(host.filesOf(HOME)).toEqual(filesOf(SAMPLE));
    await typeAndWait(ctx, 'after the switch\n');
    expect(host.filesOf(HOME)).toEqual(filesOf(SAMPLE));
    expect(store.isHoldingWrites()).toBe(!switched);
  });

  it('Change folder to the same folder, readable now, loads it', async () => {
    const ctx = await unreadStart(false);
    const { store, host } = ctx;
    host.unreadable.delete(HOME);
    host.dialogAnswers.pickFolder.push(`${HOME}/`);
    host.dialogAnswers.confirm.push(true);
    await changeFolder(ctx);
    expect(store.getUi()).toMatchObject({ dataDir: HOME, persistError: null });
    expect(store.getState()).toEqual(SAMPLE);
    await typeAndWait(ctx);
    expect(host.filesOf(HOME)).toMatchObject({ 'journals/2024-07-01.md': 'typed later\n' });
  });
});

describe('changeFolder', () => {
  const NOTEBOOK_ONLY = { 'notebooks/idea.md': 'from the stick\n' };

  test.each<{
    name: string;
    picked: string | null;
    folder?: Record<string, string>;
    prepare?: (host: FakeHost) => void;
    dataDir: string;
    remembered: string;
    message: string | null;
    journal: JournalState;
    /** The picked folder's files afterwards, when it exists. */
    pickedFiles?: Record<string, string>;
    /** What the status line says afterwards. */
    notice?: string;
  }>([
    {
      name: 'the current folder spelled differently changes nothing',
      picked: '/HOME/user/Dovrel/',
      dataDir: HOME,
      remembered: HOME,
      message: 'earlier message',
      journal: SAMPLE,
    },
    {
      name: 'a folder holding only a notebook is loaded',
      picked: OTHER,
      folder: NOTEBOOK_ONLY,
      dataDir: OTHER,
      remembered: OTHER,
      message: MISSING_SIDECAR_MESSAGE,
      journal: { ...emptyState(), notebooks: { idea: 'from the stick\n' } },
      pickedFiles: NOTEBOOK_ONLY,
      notice: 'Loaded the journal from “Journal”.',
    },
    {
      name: 'an empty folder receives every file of the journal',
      picked: OTHER,
      folder: {},
      dataDir: OTHER,
      remembered: OTHER,
      message: null,
      journal: SAMPLE,
      pickedFiles: filesOf(SAMPLE),
      notice: 'Copied this journal to “Journal”.',
    },
    {
      name: 'a folder of unrelated files receives the journal beside them',
      picked: OTHER,
      folder: { 'notes.txt': 'mine', 'journals/notes.md': 'also mine' },
      dataDir: OTHER,
      remembered: OTHER,
      message: null,
      journal: SAMPLE,
      pickedFiles: { 'notes.txt': 'mine', 'journals/notes.md': 'also mine', ...filesOf(SAMPLE) },
      notice: 'Copied this journal to “Journal”.',
    },
    {
      name: 'a cancelled picker changes nothing and keeps the message',
      picked: null,
      dataDir: HOME,
      remembered: HOME,
      message: 'earlier message',
      journal: SAMPLE,
    },
    {
      name: 'a failing picker says so',
      picked: OTHER,
      prepare: (host) => host.failNext('pickFolder'),
      dataDir: HOME,
      remembered: HOME,
      message: PICK_FOLDER_FAILED_MESSAGE,
      journal: SAMPLE,
    },
    {
      name: 'reading the picked folder fails',
      picked: OTHER,
      folder: NOTEBOOK_ONLY,
      prepare: (host) => host.unreadable.add(OTHER),
      dataDir: HOME,
      remembered: HOME,
      message: CHANGE_FOLDER_FAILED_MESSAGE,
      journal: SAMPLE,
      pickedFiles: NOTEBOOK_ONLY,
    },
    {
      name: 'a load whose settings cannot be saved switches nothing',
      picked: OTHER,
      folder: NOTEBOOK_ONLY,
      prepare: (host) => host.failNext('saveSettings'),
      dataDir: HOME,
      remembered: HOME,
      message: CHANGE_FOLDER_FAILED_MESSAGE,
      journal: SAMPLE,
      pickedFiles: NOTEBOOK_ONLY,
    },
    {
      name: 'a write whose settings cannot be saved keeps the new folder for this run',
      picked: OTHER,
      folder: {},
      prepare: (host) => host.failNext('saveSettings'),
      dataDir: OTHER,
      remembered: HOME,
      message: CHANGE_FOLDER_FAILED_MESSAGE,
      journal: SAMPLE,
      pickedFiles: filesOf(SAMPLE),
    },
  ])('$name', async (row) => {
    const ctx = await started();
    const { store, host } = ctx;
    store.setPersistError('earlier message');
    if (row.folder !== undefined) host.addFolder(OTHER, row.folder);
    host.dialogAnswers.pickFolder.push(row.picked);
    host.dialogAnswers.confirm.push(true);
    row.prepare?.(host);

    await changeFolder(ctx);
    expect(store.getUi()).toMatchObject({ dataDir: row.dataDir, persistError: row.message });
    expect(store.getUi().notice?.text ?? null).toBe(row.notice ?? null);
    expect(host.settings.dataDir).toBe(row.remembered);
    expect(store.getState()).toEqual(row.journal);
    expect(host.filesOf(OTHER)).toEqual(row.pickedFiles);

    // The pause has ended: the next change reaches the journal folder after the delay.
    await typeAndWait(ctx);
    expect(host.filesOf(row.dataDir)).toMatchObject({ 'journals/2024-07-01.md': 'typed later\n' });
  });

  it('when the current journal cannot be saved, the picked folder is ignored', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    host.addFolder(OTHER, {});
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    host.unreadable.add(HOME);
    store.saveJournal('2024-07-01', 'unsaved\n');

    await changeFolder(ctx);
    expect(host.commandNames()).toEqual(['pick_folder', 'read_tree', 'confirm', 'write_files']);
    expect(store.getUi()).toMatchObject({ dataDir: HOME, persistError: WRITE_FAILED_MESSAGE });
    expect(host.filesOf(OTHER)).toEqual({});
  });

  it('when writing into the picked folder fails, the journal goes back to the previous one', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    // The picked folder does not exist: reading it says so, and writing it fails.
    host.failNext('writeFiles', 'The device is not ready. (os error 21)');

    await changeFolder(ctx);
    expect(store.getUi()).toMatchObject({ dataDir: HOME, persistError: WRITE_FAILED_MESSAGE });
    expect(host.settings.dataDir).toBe(HOME);

    // Every file of the journal is written into the previous folder after the delay.
    host.calls.length = 0;
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(host.calls.map((call) => [call.command, call.args.root])).toEqual([
      ['write_files', HOME],
      ['write_files', HOME],
    ]);
    expect(Object.keys(host.calls[0]?.args.files as object)).toHaveLength(3);
    expect(store.getUi().persistError).toBeNull();
  });

  it('saves a change typed while the picker is open into the old folder first', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    host.addFolder(OTHER, {});
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    const pick = host.hold('pickFolder');
    const switching = changeFolder(ctx);
    await pick.reached;
    store.saveJournal('2024-07-01', 'typed while the picker is open\n');
    pick.release();
    await switching;
    expect(host.filesOf(HOME)).toMatchObject({
      'journals/2024-07-01.md': 'typed while the picker is open\n',
    });
    expect(host.filesOf(OTHER)).toMatchObject({
      'journals/2024-07-01.md': 'typed while the picker is open\n',
    });
  });

  test.each([
    { name: 'is saved to the current folder before the load', fail: false },
    { name: 'stops the load when it cannot be saved', fail: true },
  ])('a change typed while the picked folder is read $name', async ({ fail }) => {
    const ctx = await started();
    const { store, host } = ctx;
    host.addFolder(OTHER, { 'notebooks/idea.md': 'from the stick\n' });
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    // The first read is for the question; the second, once the user agreed, is the switch's.
    const asking = host.hold('readTree');
    const read = host.hold('readTree');
    const switching = changeFolder(ctx);
    await asking.reached;
    asking.release();
    await read.reached;
    store.saveJournal('2024-07-01', 'typed during the switch\n');
    if (fail) host.failNext('writeFiles');
    read.release();
    await switching;
    expect(store.getDataDir()).toBe(fail ? HOME : OTHER);
    expect(store.getUi().persistError).toBe(fail ? WRITE_FAILED_MESSAGE : MISSING_SIDECAR_MESSAGE);
    if (fail) {
      expect(store.getState().journals['2024-07-01']).toBe('typed during the switch\n');
      await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    }
    expect(host.filesOf(HOME)).toMatchObject({
      'journals/2024-07-01.md': 'typed during the switch\n',
    });
  });

  it('ignores a second Change folder while the first is under way', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    host.addFolder(OTHER, {});
    host.dialogAnswers.pickFolder.push(OTHER, HOME);
    host.dialogAnswers.confirm.push(true, true);
    const pick = host.hold('pickFolder');
    const first = changeFolder(ctx);
    await pick.reached;
    await changeFolder(ctx);
    pick.release();
    await first;
    expect(host.commandNames().filter((name) => name === 'pick_folder')).toHaveLength(1);
    expect(store.getDataDir()).toBe(OTHER);
  });
});

describe('openFolder', () => {
  test.each<{ name: string; fail: boolean; message: string }>([
    { name: 'success leaves the message', fail: false, message: 'earlier message' },
    { name: 'failure says so', fail: true, message: OPEN_FOLDER_FAILED_MESSAGE },
  ])('$name', async ({ fail, message }) => {
    const ctx = await started();
    ctx.store.setPersistError('earlier message');
    if (fail) ctx.host.failNext('openDataDir');
    await openFolder(ctx);
    expect(ctx.host.calls).toEqual([{ command: 'open_data_dir', args: { path: HOME } }]);
    expect(ctx.store.getUi().persistError).toBe(message);
  });

  it('does nothing before a folder is known', async () => {
    const host = createFakeHost();
    await openFolder(context(host));
    expect(host.calls).toEqual([]);
  });
});
