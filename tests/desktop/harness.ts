/**
 * Drives the real desktop program through WebKitWebDriver, for the desktop
 * test suites (run them under Xvfb: `xvfb-run -a -s "-screen 0 1280x900x24"`).
 *
 * `startDesktop` starts WebKitWebDriver on a free port and a session whose
 * browser is the host binary started with `--automation`, inside a fresh
 * temporary home: `HOME`, `XDG_CONFIG_HOME`, `XDG_DATA_HOME`,
 * `XDG_CACHE_HOME` and the documents folder (user-dirs.dirs) all point into
 * it, so nothing of the machine's own user is read or written. Links and
 * folders the program hands to the desktop's default handler are recorded
 * instead of opened (`opened`). Every step has a timeout, and `stop` kills
 * whatever is left by process id.
 *
 * Typical use:
 *
 *   const desktop = await startDesktop();
 *   const outcome = await desktop.invoke('default_data_dir');
 *   await desktop.stop();
 */
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http';
import type { JournalUi } from '../../store/store';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/** The host binary under test: `DOVREL_HOST_BINARY`, else the CMake build's. */
export const hostBinary =
  process.env.DOVREL_HOST_BINARY ?? path.join(repository, 'build/host/dovrel');

/** The test tool that sends a window manager's close request to a process's windows. */
export const closeRequestTool =
  process.env.DOVREL_CLOSE_REQUEST_TOOL ?? path.join(repository, 'build/host/send_close_request');

/** How a bridge call settled, as the page saw it. */
export type Outcome =
  | { ok: true; value: unknown }
  | { ok: false; error: unknown; errorType: string; isErrorObject: boolean };

/**
 * Answers for the scripted dialogs: for the file dialogs a path, or null for a cancelled dialog;
 * for the question, true for its accept button and false for Cancel.
 */
export interface DialogAnswers {
  pick_folder?: string | null;
  pick_save_file?: string | null;
  pick_open_file?: string | null;
  confirm?: boolean;
}

export interface DesktopOptions {
  /**
   * The journal folder the settings remember at start (else there is no settings file); a
   * relative path lies inside the run's `work` folder.
   */
  dataDir?: string | null;
  /** Answer the file dialogs from a script (else the real GTK dialogs show). */
  dialogs?: DialogAnswers;
  /** More arguments for the host. */
  args?: string[];
  /** More environment for the host. */
  env?: Record<string, string>;
  /** Milliseconds to wait for the session and the page (default 30000). */
  startTimeout?: number;
}

/** The temporary folders of one run. */
export interface DesktopFolders {
  /** Everything of the run lies below this folder. */
  root: string;
  home: string;
  config: string;
  data: string;
  cache: string;
  /** The documents folder the host's `default_data_dir` builds on. */
  documents: string;
  /** A scratch folder for the test's own files. */
  work: string;
}

export interface Desktop {
  driver: WebDriver;
  folders: DesktopFolders;
  /** The host's process id. */
  hostPid: number;
  /** Calls a host command through the page's bridge. */
  invoke(command: string, args?: Record<string, unknown>): Promise<Outcome>;
  /** Replaces the scripted dialog answers (only with `dialogs` given at start). */
  setDialogAnswers(answers: DialogAnswers): Promise<void>;
  /** Every launch of the default handler so far: each one's arguments. */
  opened(): Promise<string[][]>;
  /** Waits until at least `count` launches were recorded, and answers them. */
  waitForOpened(count: number, timeout?: number): Promise<string[][]>;
  /** Sends the window a close request, as the window manager's close button does. */
  requestClose(): void;
  /** The host's exit status once it has ended, or null after `timeout` ms. */
  waitForExit(timeout?: number): Promise<number | null>;
  /** Whether the host process still runs. */
  isRunning(): boolean;
  /** Ends the session and every process of the run, and removes the folders. */
  stop(): Promise<void>;
}

/** Fails with `what` after `ms` milliseconds unless the promise settled first. */
export async function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Whether a server can listen on the loopback port right now. */
function canListen(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

// Test workers running side by side (see display.ts) each choose from a share of their own
// among these ports, so two of them never pick the same one between the check and the driver
// listening on it. Below the range the system hands out for outgoing connections.
const PORT_SHARES = 8;
const FIRST_PORT = 12_000;
const PORTS_PER_SHARE = 2_500;

/** A loopback port free at the moment, from this worker's share. */
async function freePort(): Promise<number> {
  const share = (Number(process.env.VITEST_POOL_ID ?? '1') - 1) % PORT_SHARES;
  for (let attempt = 0; attempt < 100; attempt++) {
    const port = FIRST_PORT + share + PORT_SHARES * Math.floor(Math.random() * PORTS_PER_SHARE);
    if (await canListen(port)) return port;
  }
  throw new Error('no free loopback port for WebKitWebDriver');
}

async function waitForDriver(port: number, driver: ChildProcess, timeout: number): Promise<void> {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended (${driver.exitCode})`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

function isAlive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function kill(pid: number | undefined): void {
  if (pid === undefined) return;
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

/** Writes the temporary home: folders, user-dirs, the recording default handler and the launcher. */
async function prepareFolders(root: string): Promise<DesktopFolders> {
  const folders: DesktopFolders = {
    root,
    home: path.join(root, 'home'),
    config: path.join(root, 'config'),
    data: path.join(root, 'data'),
    cache: path.join(root, 'cache'),
    documents: path.join(root, 'home/Documents-folder'),
    work: path.join(root, 'work'),
  };
  for (const folder of [folders.home, folders.config, folders.data, folders.cache]) {
    await mkdir(folder, { recursive: true });
  }
  for (const folder of [folders.documents, folders.work]) await mkdir(folder, { recursive: true });
  await mkdir(path.join(folders.data, 'applications'), { recursive: true });
  await writeFile(
    path.join(folders.config, 'user-dirs.dirs'),
    `XDG_DOCUMENTS_DIR="${folders.documents}"\n`,
  );

  // The default handler for links and folders: records its arguments.
  const recorder = path.join(root, 'record-open');
  await writeFile(
    recorder,
    '#!/bin/sh\n' +
      `{ printf '%s\\n' "$#"; for argument in "$@"; do printf '%s\\n' "$argument"; done; } >> "${root}/opened.log"\n`,
  );
  await chmod(recorder, 0o755);
  await writeFile(
    path.join(folders.data, 'applications/dovrel-test-opener.desktop'),
    '[Desktop Entry]\nType=Application\nName=Dovrel test opener\nNoDisplay=true\n' +
      `Exec=${recorder} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n',
  );
  await writeFile(
    path.join(folders.config, 'mimeapps.list'),
    '[Default Applications]\n' +
      ['x-scheme-handler/http', 'x-scheme-handler/https', 'inode/directory']
        .map((type) => `${type}=dovrel-test-opener.desktop\n`)
        .join(''),
  );

  // WebKitWebDriver starts this instead of the host directly, so that the
  // test learns the host's process id and exit status.
  const launcher = path.join(root, 'launch-host');
  await writeFile(
    launcher,
    [
      '#!/bin/sh',
      `"${hostBinary}" "$@" &`,
      'pid=$!',
      `echo "$pid" > "${root}/host.pid"`,
      'trap \'kill -TERM "$pid" 2>/dev/null\' TERM INT HUP',
      'wait "$pid"; status=$?',
      'while kill -0 "$pid" 2>/dev/null; do wait "$pid"; status=$?; done',
      `echo "$status" > "${root}/host.exit"`,
      'exit "$status"',
      '',
    ].join('\n'),
  );
  await chmod(launcher, 0o755);
  return folders;
}

async function readHostPid(root: string, timeout: number): Promise<number> {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    try {
      const pid = Number.parseInt(await readFile(path.join(root, 'host.pid'), 'utf8'), 10);
      if (pid > 0) return pid;
    } catch {
      // not written yet
    }
    await sleep(50);
  }
  throw new Error('the host did not start');
}

function parseOpened(log: string): string[][] {
  const lines = log.split('\n');
  const launches: string[][] = [];
  let at = 0;
  while (at < lines.length && lines[at] !== '') {
    const count = Number.parseInt(lines[at] ?? '0', 10);
    launches.push(lines.slice(at + 1, at + 1 + count));
    at += 1 + count;
  }
  return launches;
}

/**
 * The visible windows of the process `pid` on the display, as xdotool finds them (the newest
 * last), once there is one (at most 30 s). The toolkit makes and drops short-lived windows while
 * a program starts, and one may vanish while xdotool walks the window tree: xdotool then ends
 * with an X error, and the search is made again.
 */
export function visibleWindows(pid: number): string[] {
  const args = ['search', '--sync', '--onlyvisible', '--pid', String(pid)];
  for (let attempt = 1; ; attempt++) {
    const result = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 });
    if (result.status === 0) return result.stdout.trim().split('\n');
    if (!result.stderr.includes('X Error') || attempt === 10) {
      throw new Error(`xdotool ${args.join(' ')} failed: ${result.stderr || String(result.error)}`);
    }
  }
}

/** A journal folder and the settings that remember it, inside one temporary root. */
export interface RememberedJournal {
  /** The temporary root; remove it when done. */
  readonly root: string;
  /** The journal folder, holding the files given. */
  readonly journal: string;
  /** A configuration folder (for `XDG_CONFIG_HOME`) whose settings name the journal folder. */
  readonly config: string;
}

/**
 * Makes a temporary root holding a journal folder named `folderName` with `files` (relative
 * paths to texts) and a configuration folder whose settings remember it, as a start of the
 * program finds them after an earlier one.
 */
export async function makeRememberedJournal(
  files: Record<string, string>,
  prefix: string,
  folderName = 'Journal',
): Promise<RememberedJournal> {
  const root = await mkdtemp(path.join(tmpdir(), prefix));
  const journal = path.join(root, folderName);
  for (const [relative, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(journal, relative)), { recursive: true });
    await writeFile(path.join(journal, relative), text);
  }
  const config = path.join(root, 'config');
  await mkdir(path.join(config, 'app.dovrel.journal'), { recursive: true });
  await writeFile(
    path.join(config, 'app.dovrel.journal/settings.json'),
    JSON.stringify({ dataDir: journal }),
  );
  return { root, journal, config };
}

/** Starts the host under WebKitWebDriver and waits until its page has the bridge. */
export async function startDesktop(options: DesktopOptions = {}): Promise<Desktop> {
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    throw new Error('no display: run the desktop tests under xvfb-run');
  }
  if (!existsSync(hostBinary)) throw new Error(`no host binary at ${hostBinary}: build it first`);
  const startTimeout = options.startTimeout ?? 30_000;
  const root = await mkdtemp(path.join(tmpdir(), 'dovrel-desktop-'));
  const folders = await prepareFolders(root);
  const dialogScript = path.join(root, 'dialogs.json');
  if (options.dataDir !== undefined) {
    const settings = path.join(folders.config, 'app.dovrel.journal/settings.json');
    await mkdir(path.dirname(settings), { recursive: true });
    const dataDir = options.dataDir === null ? null : path.resolve(folders.work, options.dataDir);
    await writeFile(settings, JSON.stringify({ dataDir }));
  }
  const args = ['--automation', ...(options.args ?? [])];
  if (options.dialogs) {
    await writeFile(dialogScript, JSON.stringify(options.dialogs));
    args.push(`--test-dialogs=${dialogScript}`);
  }

  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: folders.home,
      XDG_CONFIG_HOME: folders.config,
      XDG_DATA_HOME: folders.data,
      XDG_CACHE_HOME: folders.cache,
      XDG_DOCUMENTS_DIR: folders.documents,
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      ...options.env,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverErrors = '';
  driverProcess.stderr?.on('data', (chunk: Buffer) => {
    driverErrors = (driverErrors + chunk.toString()).slice(-4000);
  });

  let hostPid: number | undefined;
  let driver: WebDriver | undefined;
  const stopAll = async () => {
    const pid = hostPid ?? (await readHostPid(root, 0).catch(() => undefined));
    // Ending the session closes the window; with the host gone it would only wait.
    if (driver && pid !== undefined && isAlive(pid)) {
      await withTimeout(driver.quit(), 10_000, 'ending the session').catch(() => undefined);
    }
    kill(pid);
    kill(driverProcess.pid);
    // The web view's helper processes may still be writing their caches.
    await rm(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  };

  try {
    await waitForDriver(port, driverProcess, 10_000);
    const capabilities = new Capabilities({
      'webkitgtk:browserOptions': { binary: path.join(root, 'launch-host'), args },
    });
    const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
    const session = WebDriver.createSession(executor, capabilities);
    await withTimeout(session.getSession(), startTimeout, 'starting the WebDriver session');
    driver = session;
    hostPid = await readHostPid(root, 5_000);
    await driver.manage().setTimeouts({ script: 20_000, pageLoad: 20_000, implicit: 0 });
    await withTimeout(
      driver.wait(
        () =>
          driver!.executeScript<boolean>(
            "return document.readyState === 'complete' && typeof window.__dovrel?.invoke === 'function'",
          ),
        startTimeout,
      ),
      startTimeout + 1_000,
      'loading the page',
    );
  } catch (error) {
    await stopAll();
    const detail = driverErrors ? `\nWebKitWebDriver said:\n${driverErrors}` : '';
    throw new Error(`${error instanceof Error ? error.message : String(error)}${detail}`, {
      cause: error,
    });
  }

  const liveDriver = driver;
  const pid = hostPid;
  const opened = async () => {
    try {
      return parseOpened(await readFile(path.join(root, 'opened.log'), 'utf8'));
    } catch {
      return [];
    }
  };
  const exitStatus = async (): Promise<number | null> => {
    try {
      return Number.parseInt(await readFile(path.join(root, 'host.exit'), 'utf8'), 10);
    } catch {
      return null;
    }
  };

  return {
    driver: liveDriver,
    folders,
    hostPid: pid,
    invoke: (command, commandArgs = {}) =>
      liveDriver.executeAsyncScript<Outcome>(
        `const [command, args, done] = arguments;
         window.__dovrel.invoke(command, args).then(
           (value) => done({ ok: true, value }),
           (error) => done({
             ok: false,
             error: typeof error === 'string' ? error : String(error),
             errorType: typeof error,
             isErrorObject: error instanceof Error,
           }),
         );`,
        command,
        commandArgs,
      ),
    setDialogAnswers: async (answers) => {
      if (!options.dialogs) throw new Error('start the desktop with `dialogs` to script them');
      await writeFile(dialogScript, JSON.stringify(answers));
    },
    opened,
    waitForOpened: async (count, timeout = 10_000) => {
      const deadline = Date.now() + timeout;
      for (;;) {
        const launches = await opened();
        if (launches.length >= count || Date.now() > deadline) return launches;
        await sleep(100);
      }
    },
    requestClose: () => {
      const result = spawnSync(closeRequestTool, [String(pid)], {
        encoding: 'utf8',
        timeout: 10_000,
      });
      if (result.status !== 0) {
        throw new Error(`close request failed: ${result.stderr || String(result.error)}`);
      }
    },
    waitForExit: async (timeout = 15_000) => {
      const deadline = Date.now() + timeout;
      for (;;) {
        const status = await exitStatus();
        if (status !== null || Date.now() > deadline) return status;
        await sleep(100);
      }
    },
    isRunning: () => isAlive(pid),
    stop: stopAll,
  };
}

/** Puts the caret at a position of the day's editor, through the surface's own selection. */
export async function placeCaret(driver: WebDriver, position: number): Promise<void> {
  await driver.executeScript(
    `const face = document.querySelector('.editor-face');
     face.focus();
     face.setSelectionRange(arguments[0], arguments[0]);`,
    position,
  );
}

/**
 * Starts the program on a remembered journal folder holding `files` and waits until `ready` (a
 * script answering a boolean) holds. The folder and the program are handed to `cleanups`, which
 * the test file runs after each test.
 */
export async function startOnRememberedJournal(
  files: Record<string, string>,
  prefix: string,
  cleanups: (() => Promise<void>)[],
  ready: string,
  what: string,
): Promise<{ desktop: Desktop; journal: string }> {
  const { root, journal, config } = await makeRememberedJournal(files, prefix);
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await withTimeout(
    desktop.driver.wait(() => desktop.driver.executeScript<boolean>(ready), 20_000),
    21_000,
    what,
  );
  return { desktop, journal };
}

/** The store's snapshot, read through the hook the page offers under WebDriver; null before the store exists. */
export function storeUi(desktop: Desktop): Promise<JournalUi | null> {
  return desktop.driver.executeScript<JournalUi | null>(
    'return window.__dovrelStore ? window.__dovrelStore.store.getUi() : null',
  );
}

/** Waits until the store's snapshot passes `test`; a timeout says what the store last showed. */
export async function waitForStoreUi(
  desktop: Desktop,
  test: (snapshot: JournalUi) => boolean,
  what: string,
  ms = 20_000,
): Promise<JournalUi> {
  let last: JournalUi | null = null;
  try {
    await withTimeout(
      desktop.driver.wait(async () => {
        last = await storeUi(desktop);
        return last !== null && test(last);
      }, ms),
      ms + 1_000,
      what,
    );
  } catch (error) {
    throw new Error(`${what}; the store last showed ${JSON.stringify(last)}`, { cause: error });
  }
  return last!;
}
