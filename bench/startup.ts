/**
 * Start-up benchmark of the real program: from starting the process to the first frame that shows
 * the page's content, and the memory of the program's own process once the page has settled.
 *
 *   npm run bench:startup -- [--runs N] [--warm-only]
 *
 * Three kinds of start, taken in turns so that a change in the machine's load touches all alike:
 * - blank: the same program and web view showing a blank document (`--startup-probe=blank`): the
 *   engine's own start-up, the baseline;
 * - empty: the journal page on a remembered, empty journal folder;
 * - ten years: the journal page on a remembered folder with the ten-year journal (3,650 day files,
 *   50 notebooks, the sidecar).
 * Every run starts a fresh process in a fresh temporary home (settings and the web view's data
 * folder included). "Cold" runs also drop the system's file cache before each start (root only;
 * the figures say whether that worked), "warm" runs do not. The program reports its milestones on
 * the monotonic clock (`--startup-probe`), which this script shares, so no WebDriver is involved.
 *
 * Needs the program built (build/host/dovrel, or DOVREL_HOST_BINARY) and a display; without one
 * the script runs itself again under xvfb-run.
 */
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { stateToFiles } from '../store/folder';
import { DAYS, NOTEBOOKS, tenYearJournal } from './tenYearJournal';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const hostBinary = process.env.DOVREL_HOST_BINARY ?? path.join(repository, 'build/host/dovrel');
const argv = process.argv.slice(2);
const RUNS = Number(argv[argv.indexOf('--runs') + 1]) || 10;
const WARM_ONLY = argv.includes('--warm-only');
/** After the page settled, how long the program is left alone before its memory is read. */
const SETTLE_MS = 1000;
const START_TIMEOUT_MS = 60_000;

type Kind = 'blank' | 'empty' | 'ten years';
const KINDS: readonly Kind[] = ['blank', 'empty', 'ten years'];

/** The page's own times (milliseconds on its clock) as the probe script sends them. */
interface PageTimings {
  now: number;
  marks: Record<string, number | undefined>;
}

/** What the settled report adds: the page's downloads and its own timeline marks. */
interface SettledTimings {
  resources?: { name: string; start: number; end: number }[];
  pageMarks?: { name: string; at: number }[];
  /** The probe's own marks, by then also the moment the web fonts were ready. */
  marks?: Record<string, number | undefined>;
}

/** One milestone line of the program: `dovrel-startup <event> <µs> [<detail>]`. */
interface Milestone {
  event: string;
  at: number;
  detail: string;
}

/** Resident memory in MB, and processor time used since the process started in ms. */
interface Memory {
  cpu: number;
  rss: number;
  pss: number;
  privateDirty: number;
}

/** The figures of one start, in milliseconds from the start of the process, and its memory. */
interface Run {
  kind: Kind;
  paint: number;
  phases: Record<string, number>;
  host: Memory;
  children: Record<string, Memory>;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const monotonicMicroseconds = () => Number(process.hrtime.bigint() / 1000n);

/** Writes the ten-year journal's folder once; every run of that kind remembers this folder. */
async function writeJournalFolder(folder: string): Promise<number> {
  const files = stateToFiles(tenYearJournal());
  let bytes = 0;
  await mkdir(path.join(folder, 'journals'), { recursive: true });
  await mkdir(path.join(folder, 'notebooks'), { recursive: true });
  for (const [name, text] of Object.entries(files)) {
    await writeFile(path.join(folder, name), text);
    bytes += Buffer.byteLength(text);
  }
  return bytes;
}

/** A fresh home for one run, whose settings remember `dataDir` when given. */
async function prepareHome(root: string, dataDir: string | null): Promise<NodeJS.ProcessEnv> {
  const folder = (name: string) => path.join(root, name);
  for (const name of ['home/Documents', 'config/app.dovrel.journal', 'data', 'cache']) {
    await mkdir(folder(name), { recursive: true });
  }
  await writeFile(
    path.join(folder('config'), 'user-dirs.dirs'),
    `XDG_DOCUMENTS_DIR="${folder('home/Documents')}"\n`,
  );
  if (dataDir !== null) {
    await writeFile(
      path.join(folder('config'), 'app.dovrel.journal/settings.json'),
      JSON.stringify({ dataDir }),
    );
  }
  return {
    ...process.env,
    HOME: folder('home'),
    XDG_CONFIG_HOME: folder('config'),
    XDG_DATA_HOME: folder('data'),
    XDG_CACHE_HOME: folder('cache'),
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    // The update check at start finds nothing to talk to (a test build reads this; any other
    // build asks its built-in address).
    DOVREL_TEST_UPDATE_ENDPOINT: 'https://127.0.0.1:9/updates/latest.json',
  };
}

/** Empties the system's file cache; false when this process may not. */
function dropFileCache(): boolean {
  spawnSync('sync');
  try {
    writeFileSync('/proc/sys/vm/drop_caches', '3');
    return true;
  } catch {
    return false;
  }
}

function readMemory(pid: number): Memory | null {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name: string) =>
      Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const times = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime, in clock ticks of 10 ms.
    const ticks = Number(times[11]) + Number(times[12]);
    return {
      cpu: ticks * 10,
      rss: field('Rss') / 1024,
      pss: field('Pss') / 1024,
      privateDirty: field('Private_Dirty') / 1024,
    };
  } catch {
    return null;
  }
}

/** Every process below `pid`, with its command name. */
function descendants(pid: number): { pid: number; name: string }[] {
  const parentOf = new Map<number, number>();
  const nameOf = new Map<number, string>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      parentOf.set(Number(entry), Number(fields[1]));
      nameOf.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
    } catch {
      // the process ended meanwhile
    }
  }
  const found: { pid: number; name: string }[] = [];
  const below = (parent: number) => {
    for (const [child, itsParent] of parentOf) {
      if (itsParent !== parent) continue;
      found.push({ pid: child, name: nameOf.get(child) ?? '?' });
      below(child);
    }
  };
  below(pid);
  return found;
}

function addMemory(total: Memory | undefined, more: Memory): Memory {
  if (total === undefined) return { ...more };
  return {
    cpu: total.cpu + more.cpu,
    rss: total.rss + more.rss,
    pss: total.pss + more.pss,
    privateDirty: total.privateDirty + more.privateDirty,
  };
}

/** Ends the program and whatever it started, by process id. */
async function stopProgram(program: ChildProcess, family: readonly number[]): Promise<void> {
  if (program.exitCode === null && program.signalCode === null) program.kill('SIGTERM');
  const deadline = Date.now() + 5000;
  const alive = (pid: number) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  while (Date.now() < deadline && family.some(alive)) await sleep(50);
  for (const pid of family.filter(alive)) process.kill(pid, 'SIGKILL');
}

/** Starts the program once and collects its milestones and memory. */
async function startOnce(kind: Kind, dataDir: string | null, cold: boolean): Promise<Run> {
  const root = await mkdtemp(path.join(tmpdir(), 'dovrel-startup-'));
  const env = await prepareHome(root, dataDir);
  if (cold) dropFileCache();
  const args = kind === 'blank' ? ['--startup-probe=blank'] : ['--startup-probe'];
  const started = monotonicMicroseconds();
  const program = spawn(hostBinary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  program.stderr?.on('data', (chunk: Buffer) => {
    errors = (errors + chunk.toString()).slice(-2000);
  });
  const milestones: Milestone[] = [];
  try {
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`no settled page after ${START_TIMEOUT_MS} ms\n${errors}`)),
        START_TIMEOUT_MS,
      );
      program.once('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`the program ended (${code}) before its page settled\n${errors}`));
      });
      createInterface({ input: program.stdout }).on('line', (line) => {
        const match = /^dovrel-startup (\S+) (\d+)(?: (.*))?$/.exec(line);
        if (!match) return;
        milestones.push({ event: match[1]!, at: Number(match[2]), detail: match[3] ?? '' });
        if (match[1] === 'settled') {
          clearTimeout(timer);
          resolve();
        }
      });
    });
    await sleep(SETTLE_MS);
    const host = readMemory(program.pid!);
    if (host === null) throw new Error('the program ended before its memory was read');
    const children: Record<string, Memory> = {};
    for (const child of descendants(program.pid!)) {
      const memory = readMemory(child.pid);
      if (memory !== null) children[child.name] = addMemory(children[child.name], memory);
    }
    return { kind, ...phasesOf(milestones, started), host, children };
  } finally {
    const pid = program.pid!;
    await stopProgram(program, [pid, ...descendants(pid).map((child) => child.pid)]);
    await rm(root, { recursive: true, force: true });
  }
}

type Lookup = (event: string, detail?: string) => number | undefined;

/**
 * The milestones that end the phases of a start, in their usual order: the program's own, and the
 * page's (`pageAt`). A phase lasts from the milestone before it in time to its own.
 */
const PHASES: readonly [
  string,
  (at: Lookup, pageAt: (mark: string) => number | undefined) => number | undefined,
][] = [
  ['process to main', (at) => at('main')],
  ['window and web view', (at) => at('shell')],
  ['document committed', (at) => at('committed')],
  ['scripts run (DOMContentLoaded)', (_, pageAt) => pageAt('domContentLoaded')],
  ['read_tree asked', (at) => at('received', 'read_tree')],
  ['read_tree read', (at) => at('computed', 'read_tree')],
  ['read_tree answered', (at) => at('answered', 'read_tree')],
  ['answer read ahead taken', (_, pageAt) => pageAt('dovrel:answer-early')],
  ['answer download asked', (_, pageAt) => pageAt('dovrel:answer-fetch')],
  ['answer downloaded', (_, pageAt) => pageAt('dovrel:answer-downloaded')],
  ['answer parsed', (_, pageAt) => pageAt('dovrel:answer-parsed')],
  ['read_tree resolved', (_, pageAt) => pageAt('dovrel:tree-received')],
  ['filesToState', (_, pageAt) => pageAt('dovrel:state-built')],
  ['store hydrated', (_, pageAt) => pageAt('dovrel:hydrated')],
  ['recovered copies asked', (_, pageAt) => pageAt('dovrel:journal-loaded')],
  ['shell code ready', (_, pageAt) => pageAt('dovrel:shell-code-ready')],
  ['shell render asked', (_, pageAt) => pageAt('dovrel:shell-render-asked')],
  ['content in the document', (_, pageAt) => pageAt('content')],
  ['first frame drawn', (_, pageAt) => pageAt('paint')],
  // Asked after the first frame: more than a moment here means that frame drew the fallback face.
  ['web fonts ready (after the first frame)', (_, pageAt) => pageAt('fonts')],
];

/**
 * Where the time of one start went, each phase in milliseconds: the page's own times are moved
 * onto the monotonic clock by the moment its paint report arrived.
 */
function phasesOf(
  milestones: readonly Milestone[],
  started: number,
): { paint: number; phases: Record<string, number> } {
  const at = (event: string, detail?: string) =>
    milestones.find((m) => m.event === event && (detail === undefined || m.detail === detail))?.at;
  const paintLine = milestones.find((m) => m.event === 'paint');
  if (paintLine === undefined) throw new Error('no paint milestone');
  const page = JSON.parse(paintLine.detail) as PageTimings;
  const settledLine = milestones.find((m) => m.event === 'settled');
  const settled = (settledLine ? JSON.parse(settledLine.detail) : {}) as SettledTimings;
  const marks: Record<string, number | undefined> = { ...settled.marks, ...page.marks };
  for (const mark of settled.pageMarks ?? []) marks[mark.name] = mark.at;
  const pageAt = (mark: string) => {
    const value = marks[mark];
    return value === undefined ? undefined : paintLine.at - (page.now - value) * 1000;
  };
  const sinceStart = (us: number | undefined) => (us === undefined ? NaN : (us - started) / 1000);
  const points = PHASES.map(([name, point]) => [name, point(at, pageAt)] as const)
    .filter((entry): entry is readonly [string, number] => entry[1] !== undefined)
    .sort((a, b) => a[1] - b[1]);
  const phases: Record<string, number> = {};
  let previous = started;
  for (const [name, point] of points) {
    phases[name] = (point - previous) / 1000;
    previous = point;
  }
  return { paint: sinceStart(pageAt('paint')), phases };
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1
    ? sorted[middle]!
    : ((sorted[middle - 1] ?? NaN) + (sorted[middle] ?? NaN)) / 2;
}

function p90(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.9) - 1)] ?? NaN;
}

const ms = (value: number) => `${value.toFixed(0).padStart(6)} ms`;
const mb = (value: number) => `${value.toFixed(1).padStart(6)} MB`;
const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(' ');

function report(title: string, runs: readonly Run[]): void {
  const of = (kind: Kind) => runs.filter((run) => run.kind === kind);
  console.log(`\n${title}`);
  console.log('start to first frame with content      median        p90');
  for (const kind of KINDS) {
    const paints = of(kind).map((run) => run.paint);
    console.log(`  ${kind.padEnd(34)} ${ms(median(paints))} ${ms(p90(paints))}`);
  }
  const blank = median(of('blank').map((run) => run.paint));
  for (const kind of ['empty', 'ten years'] as const) {
    const ratio = median(of(kind).map((run) => run.paint)) / blank;
    console.log(`  ratio ${kind} / blank: ${ratio.toFixed(2)} (target ≤ 1.50)`);
  }

  console.log('where the time goes (medians per phase)   blank    empty  ten years');
  for (const [name] of PHASES) {
    const cells = KINDS.map((kind) => {
      const values = of(kind)
        .map((run) => run.phases[name])
        .filter((value): value is number => value !== undefined);
      return values.length === 0 ? '       -' : `${median(values).toFixed(0).padStart(8)}`;
    });
    console.log(`  ${name.padEnd(36)}${cells.join(' ')}`);
  }

  console.log(
    'after the page settled (medians)             RSS       PSS  private dirty  processor',
  );
  for (const kind of KINDS) {
    const line = (label: string, pick: (run: Run) => Memory | undefined) => {
      const memories = of(kind)
        .map(pick)
        .filter((memory): memory is Memory => memory !== undefined);
      if (memories.length === 0) return;
      const cell = (field: keyof Memory) => mb(median(memories.map((memory) => memory[field])));
      const cpu = median(memories.map((memory) => memory.cpu));
      console.log(
        `  ${label.padEnd(38)} ${cell('rss')} ${cell('pss')}  ${cell('privateDirty')}   ${ms(cpu)}`,
      );
    };
    line(`${kind}: program (UI process)`, (run) => run.host);
    const childNames = [...new Set(of(kind).flatMap((run) => Object.keys(run.children)))];
    for (const name of childNames.sort()) line(`${kind}: ${name}`, (run) => run.children[name]);
  }
  const privateOf = (kind: Kind) => median(of(kind).map((run) => run.host.privateDirty));
  console.log(
    `  program's private dirty memory, ten years: ${privateOf('ten years').toFixed(1)} MB ` +
      `(target ≤ 40 MB); beyond the blank page's program: ` +
      `${(privateOf('ten years') - privateOf('blank')).toFixed(1)} MB`,
  );
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    const again = spawnSync(
      'xvfb-run',
      [
        '-a',
        '-s',
        '-screen 0 1280x900x24',
        process.execPath,
        ...process.execArgv,
        ...process.argv.slice(1),
      ],
      { stdio: 'inherit' },
    );
    process.exit(again.status ?? 1);
  }
  if (!existsSync(hostBinary)) throw new Error(`no program at ${hostBinary}: build it first`);

  const work = await mkdtemp(path.join(tmpdir(), 'dovrel-startup-journal-'));
  try {
    const journalFolder = path.join(work, 'ten-years');
    const emptyFolder = path.join(work, 'empty');
    await mkdir(emptyFolder);
    const bytes = await writeJournalFolder(journalFolder);
    const dataDirOf = (kind: Kind) =>
      kind === 'ten years' ? journalFolder : kind === 'empty' ? emptyFolder : null;

    console.log(`program: ${hostBinary}`);
    console.log(
      `ten-year journal: ${DAYS} day files, ${NOTEBOOKS} notebooks, ${(bytes / 1e6).toFixed(1)} MB; ` +
        `${RUNS} runs of each kind; ${availableParallelism()} cores, load average ${load()}`,
    );
    const cold = !WARM_ONLY && dropFileCache();
    if (!WARM_ONLY && !cold)
      console.log('the file cache cannot be dropped here: cold runs skipped');
    for (const dropping of cold ? [true, false] : [false]) {
      const runs: Run[] = [];
      // One start of each kind first, not counted: the program's files are then read once.
      if (!dropping) for (const kind of KINDS) await startOnce(kind, dataDirOf(kind), false);
      for (let i = 0; i < RUNS; i += 1) {
        for (const kind of KINDS) runs.push(await startOnce(kind, dataDirOf(kind), dropping));
      }
      report(
        dropping
          ? `cold: file cache dropped before each start (load average ${load()})`
          : `warm: fresh process and data folders, files cached (load average ${load()})`,
        runs,
      );
    }
  } finally {
    await rm(work, { recursive: true, force: true });
  }
}

await main();
