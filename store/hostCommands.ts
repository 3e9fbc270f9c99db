/**
 * The page's side of the host bridge: one typed function per host command, over the commands
 * and argument names of the bridge contract (bridge/contract.json).
 *
 * Every wrapper passes exactly the command's argument names and returns the
 * bridge's pending result. A host failure rejects with a plain string, never
 * an Error, and is passed on unchanged: callers tell page errors (Error
 * instances, whose message may be shown) from host failures (strings, which
 * are never shown) by that.
 */

import type { CommandName, ContractArgumentName } from '../bridge/contract';
import type { StoredPreferences } from './preferences';
import type { KeepReason, KeptVersion } from './versionArchive';

/** The journal folder file map as it crosses the bridge: relative path to whole file text. */
export type HostFiles = Readonly<Record<string, string>>;

/**
 * The version of each journal file as the host found or wrote it: an opaque fingerprint of its
 * bytes, by relative path.
 */
export type HostVersions = Readonly<Record<string, string>>;

/**
 * What the page believes each file of a batch holds: the version it last read or wrote, or null
 * when it believes the file absent. A file is replaced or deleted only while it still matches.
 */
export type ExpectedVersions = Readonly<Record<string, string | null>>;

/**
 * What `write_files` answers: null, or `createdRoot` when the folder was not there and was made,
 * so it now holds only the files of this batch. With expectations, also the versions of the files
 * written and the files left alone because they no longer held the expected version.
 */
export type WriteAnswer = null | {
  readonly createdRoot?: boolean;
  readonly versions?: HostVersions;
  readonly differ?: readonly string[];
};

/** What `remove_files` answers: null, or with expectations the files left because they differ. */
export type RemoveAnswer = null | { readonly differ?: readonly string[] };

/** What `read_files` answers: the texts of the named files that exist and their versions. */
export interface HostReadFiles {
  readonly files: HostFiles;
  readonly versions: HostVersions;
  /** True when the folder itself is not there. */
  readonly missing?: boolean;
}

/**
 * What `load_settings` returns: the remembered journal folder, if any, and the reader's choices
 * that the settings file holds with a known value.
 */
export interface HostSettings {
  readonly dataDir?: string | null;
  readonly preferences?: StoredPreferences;
}

/** What `read_tree` returns: the folder's journal files, and whether the folder is absent. */
export interface HostTree {
  readonly files: HostFiles;
  readonly missing: boolean;
  /** The version of each file in `files`. */
  readonly versions?: HostVersions;
}

/** The thirteen host commands as the page calls them. */
export interface HostCommands {
  /** The remembered settings: `dataDir` is the journal folder, or null when none is remembered. */
  loadSettings(): Promise<HostSettings>;
  /**
   * Remembers the journal folder for later starts, and with `preferences` the reader's choices
   * (without them, the choices already remembered are kept).
   */
  saveSettings(dataDir: string | null, preferences?: StoredPreferences): Promise<null>;
  /** The absolute path of the default journal folder, whether or not it exists yet. */
  defaultDataDir(): Promise<string>;
  /** The names of the spell checker's installed dictionaries; none where the engine picks. */
  spellDictionaries(): Promise<string[]>;
  /** Shows a folder in the system's file manager. */
  openDataDir(path: string): Promise<null>;
  /** The journal files of a folder, and whether the folder is missing. */
  readTree(root: string): Promise<HostTree>;
  /**
   * Writes journal files into a folder, creating the folder and its sub-folders as needed; the
   * answer tells when the folder itself had to be made. With expectations a file is replaced only
   * while it holds the expected version, and the answer names the others.
   */
  writeFiles(root: string, files: HostFiles, expected?: ExpectedVersions): Promise<WriteAnswer>;
  /** Removes journal files from a folder; with expectations only those that still match. */
  removeFiles(
    root: string,
    paths: readonly string[],
    expected?: ExpectedVersions,
  ): Promise<RemoveAnswer>;
  /** Lets the user choose a folder; null when the dialog was cancelled. */
  pickFolder(): Promise<string | null>;
  /** Lets the user choose where to save a file, proposing a name; null when cancelled. */
  pickSaveFile(defaultName: string): Promise<string | null>;
  /** Lets the user choose a file to open; null when cancelled. */
  pickOpenFile(): Promise<string | null>;
  /** Writes one whole text file at an absolute path. */
  writeTextFile(path: string, contents: string): Promise<null>;
  /** Reads one whole text file at an absolute path. */
  readTextFile(path: string): Promise<string>;
  /** Opens a link in the default browser. */
  openUrl(url: string): Promise<null>;
}

/** The commands of a folder shared with other programs, beside the thirteen. */
export interface SharedFolderCommands {
  /** Reads the named journal files with their versions; absent files are left out. */
  readFiles(root: string, paths: readonly string[]): Promise<HostReadFiles>;
  /**
   * Makes the folder the one the host watches for changes by other programs (reported as the
   * page event "dovrel:folder-changed") and the one it locks against a second copy of the
   * program; fails when another copy holds it.
   */
  watchFolder(root: string): Promise<null>;
}

/** The two commands of recovery copies, beside the thirteen. */
export interface RecoveryCommands {
  /**
   * Keeps a copy of the whole journal (an export document) in the program's own folder, under a
   * name the host chooses; answers the copy's absolute path. For the close of a journal that
   * could not be saved.
   */
  keepRecoveryCopy(contents: string): Promise<string>;
  /** The paths of the recovery copies kept since the last call, oldest first; each is answered once. */
  takeRecoveredCopies(): Promise<string[]>;
}

/** The host's native question, beside the thirteen. */
export interface QuestionCommands {
  /**
   * Asks the user a yes-or-no question in the host's native question dialog, modal over the
   * window: true when the user chose the button labelled `accept`, false for "Cancel" or a
   * closed dialog.
   */
  confirm(message: string, accept: string): Promise<boolean>;
}

/** How much the history holds and may hold, in bytes. */
export interface HistoryUsage {
  readonly bytes: number;
  readonly limitBytes: number;
}

/** The history of days and notebooks, kept by the host in the program's data folder. */
export interface HistoryCommands {
  /**
   * Keeps each text as a version of its day or notebook file (paths as in the journal folder),
   * unless an equal version is kept already.
   */
  keepVersions(root: string, files: HostFiles, reason: KeepReason): Promise<null>;
  /** The kept versions of one file, newest first. */
  listVersions(root: string, path: string): Promise<KeptVersion[]>;
  /** The text of one kept version. */
  readVersion(root: string, path: string, id: string): Promise<string>;
  /** How much the whole history holds and may hold. */
  historyUsage(): Promise<HistoryUsage>;
  /** Sets the history's limit (whole megabytes, as text); the oldest versions beyond it go. */
  setHistoryLimit(megabytes: string): Promise<HistoryUsage>;
}

/** Every host command as the page calls it. */
export type AllHostCommands = HostCommands &
  SharedFolderCommands &
  RecoveryCommands &
  QuestionCommands &
  HistoryCommands;

/**
 * The arguments and the answer of each command in the page's types. The names of commands and
 * arguments are the contract's: `matchesContract` below does not compile otherwise.
 */
export interface CommandTypes {
  load_settings: { args: Record<never, never>; answer: HostSettings };
  save_settings: {
    args: { dataDir: string | null; preferences?: StoredPreferences };
    answer: null;
  };
  default_data_dir: { args: Record<never, never>; answer: string };
  spell_dictionaries: { args: Record<never, never>; answer: string[] };
  open_data_dir: { args: { path: string }; answer: null };
  read_tree: { args: { root: string }; answer: HostTree };
  write_files: {
    args: { root: string; files: HostFiles; expected?: ExpectedVersions };
    answer: WriteAnswer;
  };
  remove_files: {
    args: { root: string; paths: readonly string[]; expected?: ExpectedVersions };
    answer: RemoveAnswer;
  };
  read_files: { args: { root: string; paths: readonly string[] }; answer: HostReadFiles };
  watch_folder: { args: { root: string }; answer: null };
  pick_folder: { args: Record<never, never>; answer: string | null };
  pick_save_file: { args: { defaultName: string }; answer: string | null };
  pick_open_file: { args: Record<never, never>; answer: string | null };
  write_text_file: { args: { path: string; contents: string }; answer: null };
  read_text_file: { args: { path: string }; answer: string };
  open_url: { args: { url: string }; answer: null };
  keep_recovery_copy: { args: { contents: string }; answer: string };
  take_recovered_copies: { args: Record<never, never>; answer: string[] };
  confirm: { args: { message: string; accept: string }; answer: boolean };
  keep_versions: { args: { root: string; files: HostFiles; reason: string }; answer: null };
  list_versions: { args: { root: string; path: string }; answer: KeptVersion[] };
  read_version: { args: { root: string; path: string; id: string }; answer: string };
  history_usage: { args: Record<never, never>; answer: HistoryUsage };
  set_history_limit: { args: { megabytes: string }; answer: HistoryUsage };
}

type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;

/** True exactly when `CommandTypes` names the contract's commands, each with its arguments. */
type MatchesContract =
  Same<keyof CommandTypes, CommandName> extends true
    ? false extends {
        [C in CommandName]: Same<keyof CommandTypes[C]['args'], ContractArgumentName<C>>;
      }[CommandName]
      ? false
      : true
    : false;

/** Compiles only while the page's command types and the contract agree. */
export const matchesContract: MatchesContract = true;

/** Runs one command with its arguments; settles with its answer or rejects with a plain text. */
export type Invoke = <C extends CommandName>(
  command: C,
  args: CommandTypes[C]['args'],
) => Promise<CommandTypes[C]['answer']>;

/**
 * The commands over a way to run them: each wrapper passes exactly its command's arguments (an
 * optional one only when given) and returns the pending answer unchanged.
 */
export function createHostCommands(invoke: Invoke): AllHostCommands {
  return {
    loadSettings: () => invoke('load_settings', {}),
    saveSettings: (dataDir, preferences) =>
      invoke('save_settings', preferences === undefined ? { dataDir } : { dataDir, preferences }),
    defaultDataDir: () => invoke('default_data_dir', {}),
    spellDictionaries: () => invoke('spell_dictionaries', {}),
    openDataDir: (path) => invoke('open_data_dir', { path }),
    readTree: (root) => invoke('read_tree', { root }),
    writeFiles: (root, files, expected) =>
      invoke('write_files', expected === undefined ? { root, files } : { root, files, expected }),
    removeFiles: (root, paths, expected) =>
      invoke('remove_files', expected === undefined ? { root, paths } : { root, paths, expected }),
    readFiles: (root, paths) => invoke('read_files', { root, paths }),
    watchFolder: (root) => invoke('watch_folder', { root }),
    pickFolder: () => invoke('pick_folder', {}),
    pickSaveFile: (defaultName) => invoke('pick_save_file', { defaultName }),
    pickOpenFile: () => invoke('pick_open_file', {}),
    writeTextFile: (path, contents) => invoke('write_text_file', { path, contents }),
    readTextFile: (path) => invoke('read_text_file', { path }),
    openUrl: (url) => invoke('open_url', { url }),
    keepRecoveryCopy: (contents) => invoke('keep_recovery_copy', { contents }),
    takeRecoveredCopies: () => invoke('take_recovered_copies', {}),
    confirm: (message, accept) => invoke('confirm', { message, accept }),
    keepVersions: (root, files, reason) => invoke('keep_versions', { root, files, reason }),
    listVersions: (root, path) => invoke('list_versions', { root, path }),
    readVersion: (root, path, id) => invoke('read_version', { root, path, id }),
    historyUsage: () => invoke('history_usage', {}),
    setHistoryLimit: (megabytes) => invoke('set_history_limit', { megabytes }),
  };
}

/** The object the host injects into the page before any page script runs. */
export interface DovrelBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  onCloseRequested(listener: (detail?: unknown) => void): void;
  destroyWindow(): Promise<void>;
}

/**
 * The bridge object the host injected, with whatever further operations it carries, or undefined
 * when the page runs without the host. The one place the page looks for it: the bridge is there
 * exactly when `window.__dovrel` is an object with an `invoke` function.
 */
export function injectedBridge(): (DovrelBridge & Readonly<Record<string, unknown>>) | undefined {
  const candidate = (globalThis as { __dovrel?: unknown }).__dovrel;
  if (typeof candidate !== 'object' || candidate === null) return undefined;
  return typeof (candidate as { invoke?: unknown }).invoke === 'function'
    ? (candidate as DovrelBridge & Readonly<Record<string, unknown>>)
    : undefined;
}

/**
 * Whether the page runs inside the desktop host: true exactly when the
 * injected bridge with its `invoke` function is present.
 */
export function isDesktop(): boolean {
  return injectedBridge() !== undefined;
}

/**
 * Runs one host command through the injected bridge. Without the bridge it rejects with a plain
 * string, like any other host failure, since no command can run.
 */
const invokeInjected: Invoke = (command, args) => {
  const bridge = injectedBridge();
  if (bridge === undefined) {
    // A host failure is a plain string by contract; this one is no different.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    return Promise.reject(`The host is not available to run ${command}.`);
  }
  return bridge.invoke(command, args) as Promise<CommandTypes[typeof command]['answer']>;
};

/** What the host reports when journal files of the watched folder changed. */
export interface FolderChange {
  readonly root: string;
  readonly paths: readonly string[];
}

/**
 * Calls the listener whenever the host reports changed journal files of the watched folder.
 * Does nothing without the host.
 */
export function onFolderChanged(listener: (change: FolderChange) => void): void {
  if (injectedBridge() === undefined || typeof window === 'undefined') return;
  window.addEventListener('dovrel:folder-changed', (event) => {
    const detail = (event as CustomEvent<unknown>).detail as Partial<FolderChange> | null;
    if (typeof detail?.root !== 'string' || !Array.isArray(detail.paths)) return;
    listener({ root: detail.root, paths: detail.paths.filter((p) => typeof p === 'string') });
  });
}

/**
 * Registers the page's close handler: from now on a close request of the
 * window is cancelled and announced by calling the listener. Does nothing
 * without the host.
 */
export function onCloseRequested(listener: (detail?: unknown) => void): void {
  injectedBridge()?.onCloseRequested(listener);
}

/**
 * Tells the host whether the shown text wants the engine's spell checker (see the bridge
 * contract's `spellChecking`): a host that checks the whole view turns it on only then. Nothing
 * without the host; a host without the operation keeps its own way.
 */
export function setSpellChecking(enabled: boolean): void {
  const operation = injectedBridge()?.spellChecking;
  if (typeof operation !== 'function') return;
  (operation as (enabled: boolean) => Promise<void>)(enabled).catch(() => undefined);
}

/** Destroys the window, which ends the program. Does nothing without the host. */
export function destroyWindow(): Promise<void> {
  const bridge = injectedBridge();
  return bridge === undefined ? Promise.resolve() : bridge.destroyWindow();
}

/** The commands over the injected bridge, the form the store and the folder lifecycle take. */
export const hostCommands: AllHostCommands = createHostCommands(invokeInjected);
