/**
 * The crash storm through the real program: start the host on a journal folder, run a seeded
 * write storm through the page's store, kill the host with SIGKILL at a random moment (its web
 * processes and the driver with it), check every file of the folder, then start again on the same
 * folder and check what the start-up load makes of it. Every tenth round is let finish instead
 * and then killed at rest, which shows that the page's store and the checker's replay agree.
 * Among the storms come rounds with another program writing into the folder meanwhile (a sync
 * tool's way), after which no version of either side may be lost.
 *
 *   xvfb-run -a npx tsx tests/crash/hostStorm.ts [--kills N] [--outside M] [--seed S]
 *
 * N storms and M rounds with an outside writer (by default a third of N, rounded up).
 *
 * Prints one line per round and a summary; exits with status 1 when any check failed.
 */
import { readFileSync, readdirSync, watch, type FSWatcher } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { isDeepStrictEqual, parseArgs } from 'node:util';
import type { JournalState } from '../../model/state';
import { filesToState, stateToFiles, type FolderFiles } from '../../store/folder';
import { journalToMarkdown } from '../../store/markdown';
import { startDesktop, withTimeout, type Desktop } from '../desktop/harness';
import {
  checkFolder,
  checkHistory,
  checkSharedFolder,
  expectedLoadMessage,
  isCompanionPath,
  isJournalDataPath,
  journalData,
  readFolder,
  type FolderSnapshot,
} from './folderCheck';
import {
  HOLD_PAGE_WRITES,
  planSharedSteps,
  RELEASE_PAGE_WRITES,
  RUN_SHARED_STORM_IN_PAGE,
  sharedRecord,
  startOutsideWriter,
} from './outsideWriter';
import { importedJournal, planStorm, seededRandom, type StormStep } from './storm';

/** The data folder, beside the journal folder, that holds the program's history of it. */
const historyData = (journal: string) => path.join(path.dirname(journal), 'data');

/** Steps per round: more than a round lasts before its kill. */
const STEPS = 60;
/** The kill comes this many ms after the storm began, at random in between. */
const KILL_AFTER = { min: 100, max: 2500 };
/** How often the page's progress is read while the storm runs. */
const POLL_MS = 40;
/** Steps of the page's part in a round with an outside writer. */
const SHARED_STEPS = 50;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** What the page reports of the storm it runs. */
interface PageProgress {
  applied: number;
  flushed: number;
  finished: boolean;
  error: string | null;
}

/**
 * Runs the storm in the page through the store's own operations, without waiting for it. The
 * page counts the steps it applied and the last step after which a flush reported the journal
 * saved; an import answers its file dialog from the prepared document.
 */
const RUN_STORM_IN_PAGE = `
  const steps = arguments[0];
  const { store, operations } = window.__dovrelStore;
  const progress = { applied: 0, flushed: 0, finished: false, error: null };
  window.__crashStorm = progress;
  (async () => {
    for (let i = 0; i < steps.length; i += 1) {
      const { action, delay, flush } = steps[i];
      switch (action.kind) {
        case 'setBody': operations.setBody(action.date, action.text); break;
        case 'commitBody': operations.commitBody(action.date); break;
        case 'setNotebook': operations.setNotebook(action.slug, action.text); break;
        case 'addKeyword': operations.addKeyword(action.name); break;
        case 'renameKeyword': operations.renameKeyword(action.from, action.to); break;
        case 'import':
          await operations.importMarkdownFile();
          if (store.getUi().persistError !== null) throw new Error('import: ' + store.getUi().persistError);
          break;
      }
      progress.applied = i + 1;
      if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
      if (flush && (await store.flushPersist())) progress.flushed = i + 1;
    }
    if (await store.flushPersist()) progress.flushed = steps.length;
    progress.finished = true;
  })().catch((error) => { progress.error = String(error); });
  return true;`;

/** What the page reports of its part in a round with an outside writer. */
interface SharedProgress extends PageProgress {
  /** The keywords and filed keys the page had at its last save. */
  keywords: string[];
  filed: string[];
}

/** Whether a path is a conflict copy the program made beside a journal file. */
const isConflictCopy = (name: string) => /\.conflict-[0-9-]+\.md$/.test(name);

/** Every process below `pid`, read from /proc: the host's web and network processes. */
function descendants(pid: number): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const list = children.get(parent) ?? [];
      list.push(Number(name));
      children.set(parent, list);
    } catch {
      // ended meanwhile
    }
  }
  const found: number[] = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()!) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

/** Whether a process is gone or a zombie: either way it writes nothing any more. */
function hasEnded(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

/** SIGKILL for the host first, at once, then for every process it started. */
async function killHost(pid: number): Promise<void> {
  const helpers = descendants(pid);
  for (const target of [pid, ...helpers]) {
    try {
      process.kill(target, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  const deadline = Date.now() + 5_000;
  while (!hasEnded(pid) && Date.now() < deadline) await sleep(5);
  if (!hasEnded(pid)) throw new Error(`the host ${pid} outlived SIGKILL`);
}

/**
 * Calls `onWrite` once, at the first companion file created in the journal folder after `arm`:
 * the host has begun a write.
 */
function watchWrites(folder: string, onWrite: () => void): { arm: () => void; close: () => void } {
  let armed = false;
  let fired = false;
  const watchers: FSWatcher[] = [];
  const seen = (name: string | null) => {
    if (!armed || fired || name === null || !name.endsWith('.tmp')) return;
    fired = true;
    onWrite();
  };
  for (const sub of ['', 'journals', 'notebooks']) {
    try {
      watchers.push(watch(path.join(folder, sub), (_kind, name) => seen(name)));
    } catch {
      // not made yet: the first write makes it, and a later round watches it
    }
  }
  return {
    arm: () => {
      armed = true;
    },
    close: () => watchers.forEach((watcher) => watcher.close()),
  };
}

function page<T>(desktop: Desktop, script: string, ...args: unknown[]): Promise<T> {
  return withTimeout(desktop.driver.executeScript<T>(script, ...args), 10_000, 'a page script');
}

/** Counts over the whole run. */
interface Totals {
  rounds: number;
  kills: number;
  aimedKills: number;
  killsMidWrite: number;
  killsDuringWrite: number;
  killsWithCompanions: number;
  controlRounds: number;
  filesChecked: number;
  loadsChecked: number;
  loadMessages: number;
  stepsApplied: number;
  sharedRounds: number;
  outsideWrites: number;
  conflictCopies: number;
  /** Versions in the history after the last round. */
  keptVersions: number;
  failures: string[];
}

/**
 * The kept versions of every day and notebook file in the program's history under the data
 * folder `data`, by file path ("journals/2024-05-01.md"); whatever journal folder they belong to.
 */
function readHistory(data: string): Record<string, string[]> {
  const root = path.join(data, 'app.dovrel.journal/history');
  const kept: Record<string, string[]> = {};
  const list = (folder: string) => {
    try {
      return readdirSync(folder);
    } catch {
      return [];
    }
  };
  for (const journal of list(root)) {
    for (const kind of ['journals', 'notebooks']) {
      for (const file of list(path.join(root, journal, kind))) {
        const folder = path.join(root, journal, kind, file);
        for (const version of list(folder).filter((name) =>
          /^\d{13}-[a-z]+-[0-9a-f]{16}\.md$/.test(name),
        )) {
          (kept[`${kind}/${file}`] ??= []).push(readFileSync(path.join(folder, version), 'utf8'));
        }
      }
    }
  }
  return kept;
}

/**
 * One round: start on the folder, check the load, storm (with `shared`, the page's part of a run
 * with an outside writer, the writer beside it), kill, check the folder.
 */
async function round(
  index: number,
  seed: number,
  journal: string,
  importPath: string,
  importState: JournalState,
  shared: boolean,
  totals: Totals,
): Promise<void> {
  const fail = (what: string) => totals.failures.push(`round ${index} (seed ${seed}): ${what}`);
  const beforeAll = await readFolder(journal);
  const before = journalData(beforeAll);
  const desktop = await startDesktop({
    dataDir: journal,
    dialogs: { pick_open_file: importPath, confirm: true },
    // One history for every round, as one user's program keeps it.
    env: { XDG_DATA_HOME: historyData(journal) },
  });
  try {
    // The load: the start-up draws the shell only after the folder was read and handed over.
    await withTimeout(
      desktop.driver.wait(
        () =>
          page<boolean>(desktop, "return document.getElementById('root').childElementCount > 0"),
        20_000,
      ),
      21_000,
      'the start-up load',
    );
    const ui = await page<{ state: JournalState; persistError: string | null }>(
      desktop,
      'return window.__dovrelStore.store.getUi()',
    );
    const loaded = filesToState(before).state;
    totals.loadsChecked += 1;
    if (!isDeepStrictEqual(ui.state, loaded)) fail('the loaded journal is not the folder’s');
    const message = expectedLoadMessage(before);
    if (message !== null) totals.loadMessages += 1;
    if (ui.persistError !== message) {
      fail(`load message ${JSON.stringify(ui.persistError)}, expected ${JSON.stringify(message)}`);
    }
    const tree = await desktop.invoke('read_tree', { root: journal });
    if (!tree.ok) {
      fail(`read_tree failed: ${String(tree.error)}`);
    } else {
      const names = Object.keys((tree.value as { files: FolderFiles }).files);
      if (names.some((name) => isCompanionPath(name) || !isJournalDataPath(name))) {
        fail(`read_tree reported a file outside the journal data: ${names.join(', ')}`);
      }
      if (!isDeepStrictEqual((tree.value as { files: FolderFiles }).files, before)) {
        fail('read_tree does not answer the folder’s journal files');
      }
    }

    if (shared) {
      await sharedStorm(index, seed, journal, desktop, fail, totals);
      return;
    }
    await storm(
      index,
      seed,
      journal,
      importState,
      desktop,
      loaded,
      before,
      beforeAll,
      fail,
      totals,
    );
  } finally {
    await desktop.stop();
  }
}

/** The write storm of one round, the kill, and the check of the folder after it. */
async function storm(
  index: number,
  seed: number,
  journal: string,
  importState: JournalState,
  desktop: Desktop,
  loaded: JournalState,
  before: FolderFiles,
  beforeAll: FolderSnapshot,
  fail: (what: string) => void,
  totals: Totals,
): Promise<void> {
  // The storm.
  const plan = planStorm(seed, loaded, STEPS, journalToMarkdown(importState));
  const random = seededRandom(seed ^ 0x6b111);
  const control = index % 10 === 9;
  const killAt = KILL_AFTER.min + Math.floor(random() * (KILL_AFTER.max - KILL_AFTER.min));
  await page(desktop, RUN_STORM_IN_PAGE, plan.steps satisfies readonly StormStep[]);
  const started = Date.now();
  let progress: PageProgress = { applied: 0, flushed: 0, finished: false, error: null };
  const readProgress = async () => {
    progress = await page<PageProgress>(desktop, 'return window.__crashStorm');
    if (progress.error !== null) throw new Error(`the storm failed in the page: ${progress.error}`);
  };
  let aimed = false;
  if (control) {
    while (!progress.finished) {
      await sleep(100);
      await readProgress();
    }
    await killHost(desktop.hostPid);
  } else {
    // Half the kills are aimed at a write: the first companion file created after the
    // chosen moment shows that a write has begun, and the kill follows within 25 ms.
    aimed = random() < 0.5;
    const lag = Math.floor(random() * 25);
    let killing: Promise<void> | null = null;
    const kill = () => (killing ??= killHost(desktop.hostPid));
    const watcher = aimed ? watchWrites(journal, () => setTimeout(() => void kill(), lag)) : null;
    try {
      while (killing === null) {
        await sleep(POLL_MS);
        const elapsed = Date.now() - started;
        if (!aimed && elapsed >= killAt) void kill();
        if (aimed && elapsed >= killAt) watcher?.arm();
        if (aimed && elapsed >= killAt + 3_000) void kill();
        try {
          if (killing === null) await readProgress();
        } catch (error) {
          // A read cut short by the kill: the last complete one stands.
          if (killing === null) throw error;
        }
      }
      await kill();
    } finally {
      watcher?.close();
    }
  }
  totals.kills += 1;
  if (aimed) totals.aimedKills += 1;
  totals.stepsApplied += progress.applied;

  const after = await readFolder(journal);
  const verdict = checkFolder(after, {
    before,
    states: plan.states,
    flushedThrough: progress.flushed,
  });
  totals.filesChecked += verdict.filesChecked;
  if (verdict.midWrite) totals.killsMidWrite += 1;
  if (verdict.companions > 0) totals.killsWithCompanions += 1;
  // New or changed companions: the kill came while a file was being put in place.
  const companionsChanged = Object.entries(after).some(
    ([name, text]) => isCompanionPath(name) && beforeAll[name] !== text,
  );
  const duringWrite = verdict.midWrite || companionsChanged;
  if (duringWrite) totals.killsDuringWrite += 1;
  for (const violation of verdict.violations) fail(`${violation.kind}: ${violation.path}`);
  if (control) {
    totals.controlRounds += 1;
    const final = plan.states[plan.states.length - 1]!;
    // Conflict copies kept in earlier rounds are the user's files, which no journal names.
    const journalFiles = Object.fromEntries(
      Object.entries(journalData(after)).filter(([name]) => !isConflictCopy(name)),
    );
    if (!isDeepStrictEqual(journalFiles, stateToFiles(final))) {
      fail('after the whole storm and a flush the folder does not hold the replayed journal');
    }
  }
  console.log(
    `round ${index}: ${control ? 'control, killed at rest' : `killed ${aimed ? 'at a write after' : 'after'} ${killAt} ms`}, ` +
      `${progress.applied} steps, saved through ${progress.flushed}, ` +
      `${verdict.filesChecked} paths, ` +
      `${verdict.midWrite ? 'files of two states' : duringWrite ? 'during a write' : 'between writes'}` +
      `${verdict.companions > 0 ? `, ${verdict.companions} companions` : ''}` +
      `${verdict.violations.length > 0 ? `, ${verdict.violations.length} VIOLATIONS` : ''}`,
  );
}

/**
 * The page's part of a run with an outside writer, the writer beside it, the kill, and the check
 * that no version of either side was lost (see `checkSharedFolder`).
 */
async function sharedStorm(
  index: number,
  seed: number,
  journal: string,
  desktop: Desktop,
  fail: (what: string) => void,
  totals: Totals,
): Promise<void> {
  const tag = String(index);
  const { steps, linePaths } = planSharedSteps(seed, tag, SHARED_STEPS);
  const random = seededRandom(seed ^ 0x0751de);
  const killAt = KILL_AFTER.min + Math.floor(random() * (KILL_AFTER.max - KILL_AFTER.min));
  const copiesBefore = Object.keys(await readFolder(journal)).filter(isConflictCopy).length;
  await page(desktop, RUN_SHARED_STORM_IN_PAGE, steps);
  const writer = startOutsideWriter(
    journal,
    seed ^ 0x5a1c,
    tag,
    () =>
      withTimeout(desktop.driver.executeAsyncScript(HOLD_PAGE_WRITES), 10_000, 'holding writes'),
    () => page(desktop, RELEASE_PAGE_WRITES),
  );
  const started = Date.now();
  let progress: SharedProgress = {
    applied: 0,
    flushed: 0,
    finished: false,
    error: null,
    keywords: [],
    filed: [],
  };
  // Half the rounds settle before the kill: the writer stops, the page saves, and so must have
  // written its own text wherever it kept both versions.
  const settle = random() < 0.5;
  const readProgress = async () => {
    progress = await page<SharedProgress>(desktop, 'return window.__crashStorm');
    if (progress.error !== null) throw new Error(`the storm failed in the page: ${progress.error}`);
  };
  try {
    while (Date.now() - started < killAt && !progress.finished) {
      await sleep(POLL_MS);
      await readProgress();
    }
    if (settle) {
      await writer.stop();
      await page(desktop, 'window.__crashStormStop = true; return true;');
      const deadline = Date.now() + 20_000;
      while (!progress.finished && Date.now() < deadline) {
        await sleep(POLL_MS);
        await readProgress();
      }
      if (progress.flushed !== progress.applied) {
        fail(
          `after the outside writer stopped the page saved through step ${progress.flushed} of ${progress.applied}`,
        );
      }
    }
  } finally {
    // A writer that stopped before the kill did not do its part.
    const early = writer.failure();
    await killHost(desktop.hostPid);
    await writer.stop();
    if (early !== null) fail(`the outside writer stopped before the kill: ${early}`);
  }
  totals.kills += 1;
  totals.sharedRounds += 1;
  totals.stepsApplied += progress.applied;
  const { whole, appended, removed, sidecar } = writer.counts;
  totals.outsideWrites += whole + appended + removed + sidecar;

  const after = await readFolder(journal);
  const copies = Object.keys(after).filter(isConflictCopy).length - copiesBefore;
  totals.conflictCopies += copies;
  const violations = checkSharedFolder(
    after,
    sharedRecord(writer.record, steps, linePaths, progress),
  );
  const history = readHistory(historyData(journal));
  totals.keptVersions = Object.values(history).reduce((sum, texts) => sum + texts.length, 0);
  violations.push(
    ...checkHistory(
      after,
      history,
      sharedRecord(writer.record, steps, linePaths, progress),
      !settle,
    ),
  );
  for (const violation of violations) {
    fail(`${violation.kind}: ${violation.path}: ${violation.detail}`);
  }
  console.log(
    `round ${index}: outside writer, ${settle ? 'stopped and saved' : 'killed'} after ${killAt} ms, ` +
      `${progress.applied} steps, ` +
      `saved through ${progress.flushed}; outside: ${whole} whole files, ${appended} lines, ` +
      `${removed} removals, ${sidecar} sidecar edits; ${copies} conflict copies` +
      `${violations.length > 0 ? `, ${violations.length} LOST` : ''}`,
  );
}

async function main(): Promise<void> {
  const { values } = parseArgs({
    options: {
      kills: { type: 'string', default: '1000' },
      outside: { type: 'string' },
      seed: { type: 'string', default: '1' },
    },
  });
  const kills = Number(values.kills);
  // Rounds with an outside writer come on top, one after every few storms.
  const outside = values.outside === undefined ? Math.ceil(kills / 3) : Number(values.outside);
  const seed = Number(values.seed);
  const root = await mkdtemp(path.join(tmpdir(), 'dovrel-crash-'));
  const journal = path.join(root, 'journal');
  await mkdir(journal);
  const importState = importedJournal(seed);
  const importPath = path.join(root, 'import.md');
  await writeFile(importPath, journalToMarkdown(importState));

  const totals: Totals = {
    rounds: 0,
    kills: 0,
    aimedKills: 0,
    killsMidWrite: 0,
    killsDuringWrite: 0,
    killsWithCompanions: 0,
    controlRounds: 0,
    filesChecked: 0,
    loadsChecked: 0,
    loadMessages: 0,
    stepsApplied: 0,
    sharedRounds: 0,
    outsideWrites: 0,
    conflictCopies: 0,
    keptVersions: 0,
    failures: [],
  };
  const began = Date.now();
  console.log(
    `host crash storm, seed ${seed}: ${kills} storms and ${outside} with an outside writer`,
  );
  const rounds = kills + outside;
  for (let index = 0; index < rounds; index += 1) {
    const failed = totals.failures.length;
    // The outside writer's rounds spread evenly among the storms.
    const shared =
      Math.floor(((index + 1) * outside) / rounds) > Math.floor((index * outside) / rounds);
    try {
      await round(index, seed * 100_003 + index, journal, importPath, importState, shared, totals);
    } catch (error) {
      const text = error instanceof Error ? error.message || String(error.stack) : String(error);
      totals.failures.push(`round ${index}: ${text}`);
    }
    totals.rounds += 1;
    for (const failure of totals.failures.slice(failed)) console.log(`  FAILED ${failure}`);
  }
  const seconds = Math.round((Date.now() - began) / 1000);
  console.log(
    `host crash storm: ${totals.kills} kills (${totals.aimedKills} aimed at a write, ` +
      `${totals.killsDuringWrite} during a write, ${totals.killsMidWrite} leaving files of two states, ` +
      `${totals.killsWithCompanions} with companion files left, ${totals.controlRounds} at rest ` +
      `after a whole storm), ${totals.stepsApplied} steps applied, ${totals.filesChecked} journal ` +
      `paths checked, ${totals.loadsChecked} restarts checked (${totals.loadMessages} with a sidecar ` +
      `message), ${totals.sharedRounds} rounds with an outside writer (${totals.outsideWrites} ` +
      `outside writes, ${totals.conflictCopies} conflict copies kept, ${totals.keptVersions} versions in the history), ` +
      `${totals.failures.length} failures, ${seconds} s`,
  );
  if (totals.failures.length > 0) console.log(`replay with --seed ${seed} (CRASH_SEED=${seed})`);
  await rm(root, { recursive: true, force: true });
  process.exitCode = totals.failures.length > 0 ? 1 : 0;
}

await main();
