import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { applyJournalWithFiling } from '../../model/filing';
import { addKeyword } from '../../model/keywords';
import { applyJournal, emptyState, type JournalState } from '../../model/state';
import { SIDECAR_NAME, stateToFiles, type FolderFiles } from '../../store/folder';
import type { HostCommands } from '../../store/hostCommands';
import { journalToMarkdown, markdownToState } from '../../store/markdown';
import { createJournalStore } from '../../store/store';
import { createFakeHost } from '../../store/testing/fakeHost';
import {
  checkFolder,
  checkHistory,
  checkSharedFolder,
  type FolderSnapshot,
  type SharedFolderRecord,
  type SharedViolationKind,
  type ViolationKind,
} from './folderCheck';
import { importedJournal, planStorm } from './storm';

// Three states of a small storm: a day and a keyword; the day grows and a clip is filed on a
// second day; the first day is emptied, so its file goes.
const S0 = applyJournal(addKeyword(emptyState(), 'idea'), '2023-01-01', 'one\n');
const S1 = applyJournalWithFiling(
  applyJournal(S0, '2023-01-01', 'one\ntwo\n'),
  '2023-01-04',
  '',
  '/idea buy a lamp\n\n',
);
const S2 = applyJournal(S1, '2023-01-01', '');
const STATES = [S0, S1, S2];
const F0 = stateToFiles(S0);
const F1 = stateToFiles(S1);
const F2 = stateToFiles(S2);
const DAY = 'journals/2023-01-01.md';
const NOTEBOOK = 'notebooks/idea.md';

function without(files: FolderFiles, ...names: string[]): FolderSnapshot {
  return Object.fromEntries(Object.entries(files).filter(([name]) => !names.includes(name)));
}

describe('checking a folder after a kill', () => {
  test.each<[string, FolderSnapshot, number, boolean]>([
    ['untouched since the start', F0, 0, true],
    ['the whole second state', F1, 0, true],
    ['the last state, the emptied day removed', F2, 2, true],
    [
      'new day and notebook, the sidecar not yet written',
      { ...F0, ...without(F1, SIDECAR_NAME) },
      0,
      false,
    ],
    [
      'files and sidecar written, the emptied day not yet removed',
      { ...F2, [DAY]: F1[DAY]! },
      1,
      true,
    ],
    [
      'companions beside the files, never journal data',
      {
        ...F1,
        [`${DAY}.tmp`]: 'one\ntw',
        'journals/2023-01-01.ql-bak': F0[DAY]!,
        'dovrel.ql-bak': '{',
      },
      1,
      true,
    ],
  ])('%s: no fault', (_name, after, flushedThrough, consistent) => {
    const verdict = checkFolder(after, { before: F0, states: STATES, flushedThrough });
    expect(verdict.violations).toEqual([]);
    expect(verdict.consistent).toBe(consistent);
  });

  test.each<[string, FolderSnapshot, number, ViolationKind, string]>([
    ['a day cut short', { ...F1, [DAY]: 'one\ntw' }, 0, 'mixed', DAY],
    ['a day emptied that had text', { ...F1, [DAY]: '' }, 0, 'emptied', DAY],
    ['a day older than the last completed write', { ...F1, [DAY]: F0[DAY]! }, 1, 'stale', DAY],
    ['a notebook gone that the journal has', without(F1, NOTEBOOK), 1, 'lost', NOTEBOOK],
    [
      'a removed day back after its removal completed',
      { ...F2, [DAY]: F1[DAY]! },
      2,
      'resurrected',
      DAY,
    ],
    [
      'a file no state ever had',
      { ...F1, 'journals/2023-02-01.md': 'x\n' },
      0,
      'resurrected',
      'journals/2023-02-01.md',
    ],
    [
      'a sidecar written before the files it names',
      { ...F0, [SIDECAR_NAME]: F1[SIDECAR_NAME]! },
      0,
      'sidecar-ahead',
      SIDECAR_NAME,
    ],
    [
      'a sidecar that is not JSON',
      { ...F1, [SIDECAR_NAME]: '{\n  "version": 2,' },
      0,
      'sidecar-unparsable',
      SIDECAR_NAME,
    ],
  ])('%s', (_name, after, flushedThrough, kind, path) => {
    const verdict = checkFolder(after, { before: F0, states: STATES, flushedThrough });
    expect(verdict.violations).toContainEqual({ kind, path });
  });

  it('accepts a file the program never rewrote that differs from what it loaded', () => {
    // A folder without a sidecar loads as the empty sidecar, which is only written on a change.
    const before = without(F0, SIDECAR_NAME);
    const verdict = checkFolder(without(F0, SIDECAR_NAME), {
      before,
      states: STATES,
      flushedThrough: 0,
    });
    expect(verdict.violations).toEqual([]);
  });
});

/**
 * A host whose folder is a map and which dies after `limit` file operations: every later call
 * fails and changes nothing, as after a kill. Files of one call are put in place one by one,
 * the sidecar last.
 */
function dyingHost(folder: Record<string, string>, limit: number): HostCommands {
  let operations = 0;
  const step = (apply: () => void) => {
    if (operations >= limit) throw new Error('killed');
    operations += 1;
    apply();
  };
  const unused = () => Promise.reject(new Error('not used by the write-behind'));
  return {
    loadSettings: unused,
    saveSettings: unused,
    defaultDataDir: unused,
    spellDictionaries: unused,
    openDataDir: unused,
    readTree: unused,
    pickFolder: unused,
    pickSaveFile: unused,
    pickOpenFile: unused,
    writeTextFile: unused,
    readTextFile: unused,
    openUrl: unused,
    writeFiles: (_root, files) => {
      try {
        const names = Object.keys(files).sort(
          (a, b) => Number(a === SIDECAR_NAME) - Number(b === SIDECAR_NAME),
        );
        for (const name of names) step(() => (folder[name] = files[name]!));
        return Promise.resolve(null);
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
    },
    removeFiles: (_root, paths) => {
      try {
        for (const name of paths) step(() => delete folder[name]);
        return Promise.resolve(null);
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
    },
  };
}

describe('a storm through the store, cut off after any file operation', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** Runs a storm through the store until the host dies; the folder and the last saved step. */
  async function cutStorm(seed: number, limit: number, start: JournalState) {
    const importDocument = journalToMarkdown(importedJournal(seed));
    const plan = planStorm(seed, start, 40, importDocument);
    const before = stateToFiles(start);
    const folder: Record<string, string> = { ...before };
    const store = createJournalStore({ host: dyingHost(folder, limit), storage: null });
    store.setDataDir('/journal');
    store.hydrate(start);
    // The page's import reads the export document, as the storm's replay does.
    const imported = markdownToState(importDocument)!;
    let flushedThrough = 0;
    for (const [i, { action, delay, flush }] of plan.steps.entries()) {
      if (action.kind === 'setBody') store.saveJournal(action.date, action.text);
      if (action.kind === 'commitBody') store.saveJournalCommit(action.date);
      if (action.kind === 'setNotebook') store.saveNotebook(action.slug, action.text);
      if (action.kind === 'addKeyword') store.saveKeyword(action.name);
      if (action.kind === 'renameKeyword') store.saveRenamedKeyword(action.from, action.to);
      if (action.kind === 'import') store.replaceState(imported);
      await vi.advanceTimersByTimeAsync(delay);
      if (flush && (await store.flushPersist())) flushedThrough = i + 1;
    }
    if (await store.flushPersist()) flushedThrough = plan.steps.length;
    return { plan, before, folder, flushedThrough };
  }

  it('replays the store exactly: a storm that is not cut leaves the last state', async () => {
    for (const seed of [1, 2, 3, 4, 5]) {
      const { plan, folder, flushedThrough } = await cutStorm(seed, Infinity, S1);
      expect(flushedThrough).toBe(plan.steps.length);
      expect(folder).toEqual(stateToFiles(plan.states[plan.states.length - 1]!));
    }
  });

  it('leaves only whole versions from the last completed write on, wherever it is cut', async () => {
    await fc.assert(
      fc.asyncProperty(fc.integer({ min: 1, max: 1000 }), fc.nat(60), async (seed, limit) => {
        const { plan, before, folder, flushedThrough } = await cutStorm(seed, limit, S1);
        const verdict = checkFolder(folder, { before, states: plan.states, flushedThrough });
        expect(verdict.violations).toEqual([]);
      }),
      { numRuns: 60 },
    );
  }, 60_000);
});

describe('checking a folder another program wrote into', () => {
  const OUTSIDE_DAY = 'journals/2022-03-01.md';
  const GONE_DAY = 'journals/2022-03-02.md';
  const COPY = 'journals/2023-01-01.conflict-20261216-102205.md';
  const sidecar = (keywords: string[], filed: string[] = []) =>
    `${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`;
  const RECORD: SharedFolderRecord = {
    outsideFiles: { [OUTSIDE_DAY]: 'written elsewhere [o1]\n', [GONE_DAY]: null },
    outsideLines: { [DAY]: ['edited elsewhere [o2]'], [NOTEBOOK]: ['edited elsewhere [o3]'] },
    savedLines: { [DAY]: ['lamp [p1]'] },
    keywords: ['idea', 'synced'],
    filed: ['k1', 'k1'],
  };
  // Every version in place: the outside day, the lines of both sides, both sides' keywords.
  const WHOLE: FolderSnapshot = {
    [OUTSIDE_DAY]: 'written elsewhere [o1]\n',
    [DAY]: 'one\nlamp [p1]\nedited elsewhere [o2]\n',
    [NOTEBOOK]: '2023-01-04 — buy a lamp\nedited elsewhere [o3]\n',
    [SIDECAR_NAME]: sidecar(['idea', 'synced', 'gym'], ['k1', 'k1', 'k2']),
  };

  test.each<[string, FolderSnapshot]>([
    ['every version in its file', WHOLE],
    [
      'both sides changed the day: the outside version kept as a conflict copy',
      { ...WHOLE, [DAY]: 'one\nlamp [p1]\nmine\n', [COPY]: 'one\nedited elsewhere [o2]\n' },
    ],
    [
      'a numbered conflict copy of the same second',
      {
        ...WHOLE,
        [DAY]: 'one\nlamp [p1]\n',
        [COPY.replace('.md', '-2.md')]: 'edited elsewhere [o2]\n',
      },
    ],
  ])('%s: nothing lost', (_name, after) => {
    expect(checkSharedFolder(after, RECORD)).toEqual([]);
  });

  test.each<[string, FolderSnapshot, SharedViolationKind, string]>([
    [
      'the outside line written over, no copy kept',
      { ...WHOLE, [DAY]: 'one\nlamp [p1]\n' },
      'lost-outside',
      DAY,
    ],
    [
      'the outside line only in a copy of another file',
      {
        ...WHOLE,
        [DAY]: 'one\nlamp [p1]\n',
        'journals/2023-01-04.conflict-20261216-102205.md': 'edited elsewhere [o2]\n',
      },
      'lost-outside',
      DAY,
    ],
    [
      'the outside line only in a file that is no conflict copy',
      { ...WHOLE, [DAY]: 'one\nlamp [p1]\n', [`${DAY}.tmp`]: 'edited elsewhere [o2]\n' },
      'lost-outside',
      DAY,
    ],
    [
      'a day written outside replaced by the program',
      { ...WHOLE, [OUTSIDE_DAY]: 'an older text\n' },
      'lost-outside',
      OUTSIDE_DAY,
    ],
    ['a day written outside removed', without(WHOLE, OUTSIDE_DAY), 'lost-outside', OUTSIDE_DAY],
    [
      'a day removed outside written back',
      { ...WHOLE, [GONE_DAY]: 'the old text\n' },
      'lost-outside',
      GONE_DAY,
    ],
    ['a saved line gone', { ...WHOLE, [DAY]: 'one\nedited elsewhere [o2]\n' }, 'lost-saved', DAY],
    [
      'a keyword of the outside dropped',
      { ...WHOLE, [SIDECAR_NAME]: sidecar(['idea'], ['k1', 'k1']) },
      'sidecar-dropped',
      SIDECAR_NAME,
    ],
    [
      'a filed key saved twice kept once',
      { ...WHOLE, [SIDECAR_NAME]: sidecar(['idea', 'synced'], ['k1']) },
      'sidecar-dropped',
      SIDECAR_NAME,
    ],
  ])('%s', (_name, after, kind, path) => {
    expect(checkSharedFolder(after, RECORD)).toContainEqual(
      expect.objectContaining({ kind, path }),
    );
  });

  test.each<[string, FolderSnapshot, Record<string, string[]>, boolean, string[]]>([
    ['every line current', WHOLE, {}, false, []],
    [
      'the outside version kept in the history, ours current',
      { ...WHOLE, [DAY]: 'one\nlamp [p1]\n' },
      { [DAY]: ['one\nedited elsewhere [o2]\n'] },
      false,
      [],
    ],
    [
      'the outside version only in a conflict copy of a settled run',
      {
        ...WHOLE,
        [DAY]: 'one\nlamp [p1]\n',
        [COPY]: 'edited elsewhere [o2]\n',
      },
      {},
      false,
      ['edited elsewhere [o2]'],
    ],
    [
      'the same copy of a killed run',
      {
        ...WHOLE,
        [DAY]: 'one\nlamp [p1]\n',
        [COPY]: 'edited elsewhere [o2]\n',
      },
      {},
      true,
      [],
    ],
    [
      'a saved line kept for another day only',
      { ...WHOLE, [DAY]: 'one\nedited elsewhere [o2]\n' },
      { 'journals/2023-01-04.md': ['lamp [p1]\n'] },
      false,
      ['lamp [p1]'],
    ],
  ])('the history after %s', (_name, after, history, copiesCount, missing) => {
    expect(checkHistory(after, history, RECORD, copiesCount).map((v) => v.detail)).toEqual(missing);
  });

  // The store's write-behind against a folder changed outside while a day waits for its write.
  async function typedOverOutside(blind: boolean) {
    const host = createFakeHost();
    host.addFolder('/journal', { [DAY]: 'one\n' });
    if (blind) {
      // A planted fault: a host that writes over whatever the folder holds.
      const write = host.writeFiles.bind(host);
      host.writeFiles = (root, files) => write(root, files);
    }
    const store = createJournalStore({ host, storage: null });
    store.setDataDir('/journal');
    store.hydrate(
      { ...emptyState(), journals: { '2023-01-01': 'one\n' } },
      {
        versions: host.versionsOf('/journal'),
      },
    );
    store.saveJournal('2023-01-01', 'one\nlamp [p1]\n');
    host.folders.get('/journal')!.set(DAY, 'one\nedited elsewhere [o2]\n');
    await vi.advanceTimersByTimeAsync(0);
    expect(await store.flushPersist()).toBe(true);
    return checkSharedFolder(host.filesOf('/journal')!, {
      outsideFiles: {},
      outsideLines: { [DAY]: ['edited elsewhere [o2]'] },
      savedLines: { [DAY]: ['lamp [p1]'] },
      keywords: [],
      filed: [],
    });
  }

  it('finds the outside version a blind write lost, and nothing where the store kept it', async () => {
    vi.useFakeTimers();
    try {
      expect(await typedOverOutside(false)).toEqual([]);
      expect(await typedOverOutside(true)).toEqual([
        { kind: 'lost-outside', path: DAY, detail: 'edited elsewhere [o2]' },
      ]);
    } finally {
      vi.useRealTimers();
    }
  });
});
