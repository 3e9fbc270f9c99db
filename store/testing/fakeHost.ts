/**
 * An in-memory stand-in for the desktop host in tests: the host commands over a map of
 * folders, each a map of journal files, with a log of every call, failure injection and calls
 * that wait until the test lets them go on. The page's own wrappers run over it, and it refuses
 * calls by the bridge contract's argument rules with the host's texts, so a wrapper that sent
 * other arguments than the contract's fails here as it would in the program.
 */
import { knownPreferences } from '../preferences';
import { refusal, wrapperName, type CommandName as BridgeCommand } from '../../bridge/contract';
import {
  createHostCommands,
  type AllHostCommands,
  type CommandTypes,
  type ExpectedVersions,
  type HostSettings,
  type Invoke,
} from '../hostCommands';
import {
  archiveBytes,
  emptyArchive,
  keepInArchive,
  listVersions,
  versionText,
  withArchiveLimit,
  type KeepReason,
  type VersionArchive,
} from '../versionArchive';

const HISTORY_COMMANDS = new Set([
  'keep_versions',
  'list_versions',
  'read_version',
  'history_usage',
  'set_history_limit',
]);

const KEEP_REASONS: readonly KeepReason[] = [
  'writing',
  'outside',
  'import',
  'restore',
  'conflict',
  'other',
];

/** One call as the page made it: the command's registry name and its arguments. */
export interface HostCall {
  readonly command: string;
  readonly args: Readonly<Record<string, unknown>>;
}

/** A call held back by `hold`: it starts when `release` or `reject` is called. */
export interface HeldCall {
  /** Settles once the held call has been made. */
  readonly reached: Promise<void>;
  /** Lets the call go on and do its work. */
  release(): void;
  /** Ends the call with this failure instead, without doing its work. */
  reject(failure: unknown): void;
}

/** A command by the name the page calls it, e.g. `writeFiles`. */
type CommandName = keyof AllHostCommands;

interface Deferred {
  readonly promise: Promise<void>;
  resolve(): void;
  reject(failure: unknown): void;
}

function deferred(): Deferred {
  let resolve!: () => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

interface Held {
  readonly reached: Deferred;
  readonly gate: Deferred;
}

/** The fake host: its commands plus the state and controls a test works with. */
export interface FakeHost extends AllHostCommands {
  /**
   * Runs a command by its bridge name, as the injected bridge's `invoke` does: refused by the
   * contract's argument rules, else logged, held or failed as the test asked, else done.
   */
  invoke(command: string, args?: unknown): Promise<unknown>;
  /** Every call in the order it was made, but the looks at whether a folder is there. */
  readonly calls: HostCall[];
  /** How many looks at whether a folder is there were made (see `invoke`). */
  probes: number;
  /** The settings file; `load_settings` answers it. */
  settings: HostSettings;
  /** What `default_data_dir` answers. */
  defaultDir: string;
  /** What `spell_dictionaries` answers. */
  dictionaries: string[];
  /** Existing folders by absolute path without a trailing separator, each with its journal files (and any other files). */
  readonly folders: Map<string, Map<string, string>>;
  /** Folders (without a trailing separator) that exist but cannot be read or written. */
  readonly unreadable: Set<string>;
  /** Single text files by absolute path, for the text file commands. */
  readonly textFiles: Map<string, string>;
  /**
   * Answers of the dialogs, taken one per call; an empty queue answers null, and for `confirm`
   * false (the user closed the question).
   */
  readonly dialogAnswers: {
    pickFolder: (string | null)[];
    pickSaveFile: (string | null)[];
    pickOpenFile: (string | null)[];
    confirm: boolean[];
  };
  /** The folder `watch_folder` named last, or null. */
  watched: string | null;
  /** Folders shown in the file manager and links opened. */
  readonly opened: string[];
  /** Recovery copies kept, by the path the host gave them. */
  readonly recoveryCopies: Map<string, string>;
  /** Paths of the recovery copies not yet answered by `take_recovered_copies`. */
  readonly unannouncedCopies: string[];
  /** The history of each folder (by folder key), as `keep_versions` keeps it. */
  readonly history: Map<string, VersionArchive>;
  /** The history's limit in bytes. */
  historyLimit: number;
  /** While true, `keep_versions` fails as a read-only data folder would. */
  historyBroken: boolean;
  /** The clock versions are kept by, in milliseconds. */
  clock: () => number;
  /** Makes the next call of the command fail with the failure (a host text by default). */
  failNext(command: CommandName, failure?: unknown): void;
  /** Holds the next call of the command back until the test releases or rejects it. */
  hold(command: CommandName): HeldCall;
  /** The registry names of the calls made so far, in order. */
  commandNames(): string[];
  /**
   * The calls made so far without their `expected` versions and without the history's commands,
   * for tests of what was sent to the folder.
   */
  plainCalls(): HostCall[];
  /** The files of a folder as a plain object, or undefined when the folder does not exist. */
  filesOf(root: string): Record<string, string> | undefined;
  /** Makes a folder with the given files. */
  addFolder(root: string, files?: Record<string, string>): void;
  /** The versions of a folder's files, as `read_tree` answers them. */
  versionsOf(root: string): Record<string, string>;
}

/** Whether a call only looks whether a folder is there: `read_files` of no paths. */
function isProbe(command: string, args: unknown): boolean {
  if (command !== 'read_files' || typeof args !== 'object' || args === null) return false;
  const paths = (args as { paths?: unknown }).paths;
  return Array.isArray(paths) && paths.length === 0;
}

/** A folder path as the fake's maps hold it: a trailing separator names the same folder. */
function folderKey(root: string): string {
  return root.replace(/[\\/]+$/, '');
}

/** The folder where the fake keeps recovery copies. */
export const RECOVERY_FOLDER = '/home/user/.config/app.dovrel.journal/recovered';

/**
 * The fake's version of a text: any fingerprint serves, since the page only compares versions it
 * was given. This one is a 53-bit string hash in hexadecimal.
 */
export function fakeVersion(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(16);
}

function versionsOf(files: Iterable<readonly [string, string]>): Record<string, string> {
  const versions: Record<string, string> = {};
  for (const [path, text] of files) versions[path] = fakeVersion(text);
  return versions;
}

/** The paths whose current file does not hold the expected version; a missing expectation throws. */
function differing(
  files: ReadonlyMap<string, string> | undefined,
  paths: readonly string[],
  expected: ExpectedVersions,
): string[] {
  return paths.filter((path) => {
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (!Object.hasOwn(expected, path)) throw `The expected version of "${path}" is missing.`;
    const text = files?.get(path);
    return (text === undefined ? null : fakeVersion(text)) !== expected[path];
  });
}

/**
 * The arguments of a call as the log keeps them: each list and object copied, so that the page
 * changing its own values later does not change what was sent.
 */
function snapshot(args: unknown): Readonly<Record<string, unknown>> {
  if (typeof args !== 'object' || args === null || Array.isArray(args)) return {};
  return Object.fromEntries(
    Object.entries(args).map(([name, value]: [string, unknown]) => [
      name,
      Array.isArray(value)
        ? [...(value as unknown[])]
        : typeof value === 'object' && value !== null
          ? { ...value }
          : value,
    ]),
  );
}

/** A plain failure text of the kind the host reports for a system error. */
export const HOST_FAILURE = 'Access is denied. (os error 5)';

/** Makes a fake host with no folders, no settings and the default folder "/home/user/Dovrel". */
export function createFakeHost(): FakeHost {
  const failures = new Map<CommandName, unknown[]>();
  const holds = new Map<CommandName, Held[]>();

  function takeFailure(command: CommandName): { failed: boolean; failure?: unknown } {
    const queue = failures.get(command);
    if (queue === undefined || queue.length === 0) return { failed: false };
    return { failed: true, failure: queue.shift() };
  }

  function folder(root: string): Map<string, string> {
    let files = fake.folders.get(folderKey(root));
    if (files === undefined) {
      files = new Map();
      fake.folders.set(folderKey(root), files);
    }
    return files;
  }

  function checkedRoot(root: string): void {
    // The host reports failures as plain texts.
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (fake.unreadable.has(folderKey(root))) throw HOST_FAILURE;
  }

  /** What each command does once its call passed the checks, the hold and any failure asked for. */
  const work: {
    [C in BridgeCommand]: (args: CommandTypes[C]['args']) => CommandTypes[C]['answer'];
  } = {
    load_settings: () => ({ preferences: {}, ...fake.settings }),
    save_settings: ({ dataDir, preferences }) => {
      // Like the host, it keeps only the choices it knows, and without any keeps those it has.
      const kept =
        preferences === undefined
          ? (fake.settings.preferences ?? {})
          : knownPreferences(preferences);
      fake.settings = Object.keys(kept).length === 0 ? { dataDir } : { dataDir, preferences: kept };
      return null;
    },
    default_data_dir: () => fake.defaultDir,
    spell_dictionaries: () => [...fake.dictionaries],
    open_data_dir: ({ path }) => {
      fake.opened.push(path);
      return null;
    },
    read_tree: ({ root }) => {
      checkedRoot(root);
      const files = fake.folders.get(folderKey(root));
      if (files === undefined) return { files: {}, missing: true, versions: {} };
      return { files: Object.fromEntries(files), missing: false, versions: versionsOf(files) };
    },
    write_files: ({ root, files, expected }) => {
      checkedRoot(root);
      const made = !fake.folders.has(folderKey(root));
      if (expected === undefined) {
        const target = folder(root);
        for (const [path, text] of Object.entries(files)) target.set(path, text);
        return made ? { createdRoot: true } : null;
      }
      const differ = made
        ? []
        : differing(fake.folders.get(folderKey(root)), Object.keys(files), expected);
      const written = Object.entries(files).filter(
        ([path]) => !differ.includes(path) && (differ.length === 0 || path !== 'dovrel.json'),
      );
      const target = folder(root);
      for (const [path, text] of written) target.set(path, text);
      return { versions: versionsOf(written), differ, ...(made ? { createdRoot: true } : {}) };
    },
    remove_files: ({ root, paths, expected }) => {
      checkedRoot(root);
      const target = fake.folders.get(folderKey(root));
      const differ = expected === undefined ? [] : differing(target, paths, expected);
      for (const path of paths) if (!differ.includes(path)) target?.delete(path);
      return expected === undefined ? null : { differ };
    },
    read_files: ({ root, paths }) => {
      checkedRoot(root);
      const target = fake.folders.get(folderKey(root));
      const found = paths.flatMap((path): [string, string][] => {
        const text = target?.get(path);
        return text === undefined ? [] : [[path, text]];
      });
      return {
        files: Object.fromEntries(found),
        versions: versionsOf(found),
        missing: target === undefined,
      };
    },
    watch_folder: ({ root }) => {
      fake.watched = root;
      return null;
    },
    pick_folder: () => fake.dialogAnswers.pickFolder.shift() ?? null,
    pick_save_file: () => fake.dialogAnswers.pickSaveFile.shift() ?? null,
    pick_open_file: () => fake.dialogAnswers.pickOpenFile.shift() ?? null,
    write_text_file: ({ path, contents }) => {
      fake.textFiles.set(path, contents);
      return null;
    },
    read_text_file: ({ path }) => {
      const text = fake.textFiles.get(path);
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      if (text === undefined) throw 'The system cannot find the file specified. (os error 2)';
      return text;
    },
    open_url: ({ url }) => {
      fake.opened.push(url);
      return null;
    },
    keep_recovery_copy: ({ contents }) => {
      const path = `${RECOVERY_FOLDER}/copy-${fake.recoveryCopies.size + 1}.md`;
      fake.recoveryCopies.set(path, contents);
      fake.unannouncedCopies.push(path);
      return path;
    },
    take_recovered_copies: () => fake.unannouncedCopies.splice(0),
    confirm: () => fake.dialogAnswers.confirm.shift() ?? false,
    keep_versions: ({ root, files, reason }) => {
      checkedHistory();
      if (!KEEP_REASONS.includes(reason as KeepReason)) {
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        throw 'Unknown reason for keeping a version.';
      }
      for (const path of Object.keys(files)) {
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        if (!/^(journals|notebooks)\/[^/\\:]+$/.test(path)) throw 'Invalid journal path.';
      }
      const key = folderKey(root);
      fake.history.set(
        key,
        keepInArchive(historyOf(key), files, reason as KeepReason, fake.clock()),
      );
      return null;
    },
    list_versions: ({ root, path }) => listVersions(historyOf(folderKey(root)), path),
    read_version: ({ root, path, id }) => {
      const text = versionText(historyOf(folderKey(root)), path, id);
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      if (text === undefined) throw 'This version is not in the history.';
      return text;
    },
    history_usage: () => usage(),
    set_history_limit: ({ megabytes }) => {
      const value = /^[0-9]+$/.test(megabytes) ? Number(megabytes) : NaN;
      if (!(value >= 1 && value <= 1000000)) {
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        throw 'The history limit must be a whole number of megabytes from 1 to 1000000.';
      }
      fake.historyLimit = value * 1024 * 1024;
      for (const [key, archive] of fake.history) {
        fake.history.set(key, withArchiveLimit(archive, fake.historyLimit));
      }
      return usage();
    },
  };

  function historyOf(key: string): VersionArchive {
    const archive = fake.history.get(key) ?? emptyArchive(fake.historyLimit);
    return archive.limitBytes === fake.historyLimit
      ? archive
      : withArchiveLimit(archive, fake.historyLimit);
  }

  function usage() {
    let bytes = 0;
    for (const archive of fake.history.values()) bytes += archiveBytes(archive);
    return { bytes, limitBytes: fake.historyLimit };
  }

  function checkedHistory(): void {
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (fake.historyBroken) throw 'Read-only file system (os error 30)';
  }

  /**
   * Logs the call, refuses it by the contract, waits while it is held, fails when told to, else
   * does the work. A look at whether a folder is there (`read_files` of no paths, before each
   * write) is answered at once and counted in `probes` instead: tests of what a write sends are
   * not about it, and a held or failing `read_files` is meant for the reading of files.
   */
  async function invoke(command: string, args?: unknown): Promise<unknown> {
    if (isProbe(command, args) && refusal(command, args) === undefined) {
      fake.probes += 1;
      return work.read_files(args as CommandTypes['read_files']['args']);
    }
    fake.calls.push({ command, args: snapshot(args) });
    const refused = refusal(command, args);
    // The host answers a refused call with its text, as with any failure.
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (refused !== undefined) throw refused;
    const name = wrapperName(command as BridgeCommand) as CommandName;
    const held = holds.get(name)?.shift();
    if (held !== undefined) {
      held.reached.resolve();
      await held.gate.promise;
    }
    const { failed, failure } = takeFailure(name);
    if (failed) throw failure;
    const run = work[command as BridgeCommand] as (given: unknown) => unknown;
    return run(args ?? {});
  }

  const fake: FakeHost = {
    ...createHostCommands(invoke as Invoke),
    invoke,
    calls: [],
    probes: 0,
    settings: { dataDir: null },
    dictionaries: [],
    defaultDir: '/home/user/Dovrel',
    folders: new Map(),
    unreadable: new Set(),
    textFiles: new Map(),
    dialogAnswers: { pickFolder: [], pickSaveFile: [], pickOpenFile: [], confirm: [] },
    watched: null,
    opened: [],
    recoveryCopies: new Map(),
    unannouncedCopies: [],
    history: new Map(),
    historyLimit: 200 * 1024 * 1024,
    historyBroken: false,
    clock: () => Date.now(),

    failNext(command, failure = HOST_FAILURE) {
      const queue = failures.get(command) ?? [];
      queue.push(failure);
      failures.set(command, queue);
    },
    hold(command) {
      const held: Held = { reached: deferred(), gate: deferred() };
      holds.set(command, [...(holds.get(command) ?? []), held]);
      return {
        reached: held.reached.promise,
        release: () => held.gate.resolve(),
        reject: (failure) => held.gate.reject(failure),
      };
    },
    commandNames: () => fake.calls.map((call) => call.command),
    plainCalls: () =>
      fake.calls
        .filter(({ command }) => !HISTORY_COMMANDS.has(command))
        .map(({ command, args }) => {
          const rest = { ...args };
          delete rest.expected;
          return { command, args: rest };
        }),
    filesOf(root) {
      const files = fake.folders.get(folderKey(root));
      return files === undefined ? undefined : Object.fromEntries(files);
    },
    addFolder(root, files = {}) {
      fake.folders.set(folderKey(root), new Map(Object.entries(files)));
    },
    versionsOf: (root) => versionsOf(fake.folders.get(folderKey(root)) ?? []),
  };

  return fake;
}
