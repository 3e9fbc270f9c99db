/**
 * An in-memory stand-in for the desktop host in tests: the host commands over a map of
 * folders, each a map of journal files, with a log of every call, failure injection and calls
 * that wait until the test lets them go on.
 */
import type {
  HostCommands,
  HostFiles,
  HostSettings,
  HostTree,
  RecoveryCommands,
  WriteAnswer,
} from '../hostCommands';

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

type CommandName = keyof (HostCommands & RecoveryCommands);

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

const REGISTRY_NAMES: Record<CommandName, string> = {
  loadSettings: 'load_settings',
  saveSettings: 'save_settings',
  defaultDataDir: 'default_data_dir',
  openDataDir: 'open_data_dir',
  readTree: 'read_tree',
  writeFiles: 'write_files',
  removeFiles: 'remove_files',
  pickFolder: 'pick_folder',
  pickSaveFile: 'pick_save_file',
  pickOpenFile: 'pick_open_file',
  writeTextFile: 'write_text_file',
  readTextFile: 'read_text_file',
  openUrl: 'open_url',
  keepRecoveryCopy: 'keep_recovery_copy',
  takeRecoveredCopies: 'take_recovered_copies',
};

/** The fake host: its commands plus the state and controls a test works with. */
export interface FakeHost extends HostCommands, RecoveryCommands {
  /** Every call in the order it was made. */
  readonly calls: HostCall[];
  /** The settings file; `load_settings` answers it. */
  settings: HostSettings;
  /** What `default_data_dir` answers. */
  defaultDir: string;
  /** Existing folders by absolute path without a trailing separator, each with its journal files (and any other files). */
  readonly folders: Map<string, Map<string, string>>;
  /** Folders (without a trailing separator) that exist but cannot be read or written. */
  readonly unreadable: Set<string>;
  /** Single text files by absolute path, for the text file commands. */
  readonly textFiles: Map<string, string>;
  /** Answers of the three dialogs, taken one per call; an empty queue answers null. */
  readonly dialogAnswers: {
    pickFolder: (string | null)[];
    pickSaveFile: (string | null)[];
    pickOpenFile: (string | null)[];
  };
  /** Folders shown in the file manager and links opened. */
  readonly opened: string[];
  /** Recovery copies kept, by the path the host gave them. */
  readonly recoveryCopies: Map<string, string>;
  /** Paths of the recovery copies not yet answered by `take_recovered_copies`. */
  readonly unannouncedCopies: string[];
  /** Makes the next call of the command fail with the failure (a host text by default). */
  failNext(command: CommandName, failure?: unknown): void;
  /** Holds the next call of the command back until the test releases or rejects it. */
  hold(command: CommandName): HeldCall;
  /** The registry names of the calls made so far, in order. */
  commandNames(): string[];
  /** The files of a folder as a plain object, or undefined when the folder does not exist. */
  filesOf(root: string): Record<string, string> | undefined;
  /** Makes a folder with the given files. */
  addFolder(root: string, files?: Record<string, string>): void;
}

/** A folder path as the fake's maps hold it: a trailing separator names the same folder. */
function folderKey(root: string): string {
  return root.replace(/[\\/]+$/, '');
}

/** The folder where the fake keeps recovery copies. */
export const RECOVERY_FOLDER = '/home/user/.config/app.dovrel.journal/recovered';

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

  /** Logs the call, waits while it is held, fails when told to, else does the work. */
  async function run<T>(
    command: CommandName,
    args: Record<string, unknown>,
    work: () => T,
  ): Promise<T> {
    fake.calls.push({ command: REGISTRY_NAMES[command], args });
    const held = holds.get(command)?.shift();
    if (held !== undefined) {
      held.reached.resolve();
      await held.gate.promise;
    }
    const { failed, failure } = takeFailure(command);
    if (failed) throw failure;
    return work();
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

  const fake: FakeHost = {
    calls: [],
    settings: { dataDir: null },
    defaultDir: '/home/user/Dovrel',
    folders: new Map(),
    unreadable: new Set(),
    textFiles: new Map(),
    dialogAnswers: { pickFolder: [], pickSaveFile: [], pickOpenFile: [] },
    opened: [],
    recoveryCopies: new Map(),
    unannouncedCopies: [],

    loadSettings: () => run('loadSettings', {}, () => ({ ...fake.settings })),
    saveSettings: (dataDir) =>
      run('saveSettings', { dataDir }, () => {
        fake.settings = { dataDir };
        return null;
      }),
    defaultDataDir: () => run('defaultDataDir', {}, () => fake.defaultDir),
    openDataDir: (path) =>
      run('openDataDir', { path }, () => {
        fake.opened.push(path);
        return null;
      }),
    readTree: (root) =>
      run('readTree', { root }, (): HostTree => {
        checkedRoot(root);
        const files = fake.folders.get(folderKey(root));
        if (files === undefined) return { files: {}, missing: true };
        return { files: Object.fromEntries(files), missing: false };
      }),
    writeFiles: (root, files: HostFiles) =>
      run('writeFiles', { root, files: { ...files } }, (): WriteAnswer => {
        checkedRoot(root);
        const made = !fake.folders.has(folderKey(root));
        const target = folder(root);
        for (const [path, text] of Object.entries(files)) target.set(path, text);
        return made ? { createdRoot: true } : null;
      }),
    removeFiles: (root, paths) =>
      run('removeFiles', { root, paths: [...paths] }, () => {
        checkedRoot(root);
        const target = fake.folders.get(folderKey(root));
        for (const path of paths) target?.delete(path);
        return null;
      }),
    pickFolder: () => run('pickFolder', {}, () => fake.dialogAnswers.pickFolder.shift() ?? null),
    pickSaveFile: (defaultName) =>
      run('pickSaveFile', { defaultName }, () => fake.dialogAnswers.pickSaveFile.shift() ?? null),
    pickOpenFile: () =>
      run('pickOpenFile', {}, () => fake.dialogAnswers.pickOpenFile.shift() ?? null),
    writeTextFile: (path, contents) =>
      run('writeTextFile', { path, contents }, () => {
        fake.textFiles.set(path, contents);
        return null;
      }),
    readTextFile: (path) =>
      run('readTextFile', { path }, () => {
        const text = fake.textFiles.get(path);
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        if (text === undefined) throw 'The system cannot find the file specified. (os error 2)';
        return text;
      }),
    openUrl: (url) =>
      run('openUrl', { url }, () => {
        fake.opened.push(url);
        return null;
      }),

    keepRecoveryCopy: (contents) =>
      run('keepRecoveryCopy', { contents }, () => {
        const path = `${RECOVERY_FOLDER}/copy-${fake.recoveryCopies.size + 1}.md`;
        fake.recoveryCopies.set(path, contents);
        fake.unannouncedCopies.push(path);
        return path;
      }),
    takeRecoveredCopies: () =>
      run('takeRecoveredCopies', {}, () => fake.unannouncedCopies.splice(0)),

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
    filesOf(root) {
      const files = fake.folders.get(folderKey(root));
      return files === undefined ? undefined : Object.fromEntries(files);
    },
    addFolder(root, files = {}) {
      fake.folders.set(folderKey(root), new Map(Object.entries(files)));
    },
  };

  return fake;
}
