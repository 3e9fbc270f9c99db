/**
 * The page's side of the host bridge: one typed function per host command.
 *
 * Every wrapper passes exactly the command's argument names and returns the
 * bridge's pending result. A host failure rejects with a plain string, never
 * an Error, and is passed on unchanged: callers tell page errors (Error
 * instances, whose message may be shown) from host failures (strings, which
 * are never shown) by that.
 */

/** The journal folder file map as it crosses the bridge: relative path to whole file text. */
export type HostFiles = Readonly<Record<string, string>>;

/**
 * What `write_files` answers: null, or `createdRoot` when the folder was not there and was made,
 * so it now holds only the files of this batch.
 */
export type WriteAnswer = null | { readonly createdRoot?: boolean };

/** What `load_settings` returns: the remembered journal folder, if any. */
export interface HostSettings {
  readonly dataDir?: string | null;
}

/** What `read_tree` returns: the folder's journal files, and whether the folder is absent. */
export interface HostTree {
  readonly files: HostFiles;
  readonly missing: boolean;
}

/** The thirteen host commands as the page calls them. */
export interface HostCommands {
  loadSettings(): Promise<HostSettings>;
  saveSettings(dataDir: string | null): Promise<null>;
  defaultDataDir(): Promise<string>;
  openDataDir(path: string): Promise<null>;
  readTree(root: string): Promise<HostTree>;
  writeFiles(root: string, files: HostFiles): Promise<WriteAnswer>;
  removeFiles(root: string, paths: readonly string[]): Promise<null>;
  pickFolder(): Promise<string | null>;
  pickSaveFile(defaultName: string): Promise<string | null>;
  pickOpenFile(): Promise<string | null>;
  writeTextFile(path: string, contents: string): Promise<null>;
  readTextFile(path: string): Promise<string>;
  openUrl(url: string): Promise<null>;
}

/** The two commands of recovery copies, beside the thirteen. */
export interface RecoveryCommands {
  keepRecoveryCopy(contents: string): Promise<string>;
  takeRecoveredCopies(): Promise<string[]>;
}

/** The object the host injects into the page before any page script runs. */
interface DovrelBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  onCloseRequested(listener: () => void): void;
  destroyWindow(): Promise<void>;
}

/** The injected bridge, or undefined when the page runs without the host. */
function findBridge(): DovrelBridge | undefined {
  const candidate = (globalThis as { __dovrel?: unknown }).__dovrel;
  if (typeof candidate !== 'object' || candidate === null) return undefined;
  return typeof (candidate as { invoke?: unknown }).invoke === 'function'
    ? (candidate as DovrelBridge)
    : undefined;
}

/**
 * Whether the page runs inside the desktop host: true exactly when the
 * injected bridge with its `invoke` function is present.
 */
export function isDesktop(): boolean {
  return findBridge() !== undefined;
}

/**
 * Runs one host command. Without the bridge it rejects with a plain string,
 * like any other host failure, since no command can run.
 */
function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = findBridge();
  if (bridge === undefined) {
    // A host failure is a plain string by contract; this one is no different.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    return Promise.reject(`The host is not available to run ${command}.`);
  }
  return bridge.invoke(command, args) as Promise<T>;
}

/** The remembered settings: `dataDir` is the journal folder, or null when none is remembered. */
export function loadSettings(): Promise<HostSettings> {
  return invoke('load_settings');
}

/** Remembers the journal folder for later starts. */
export function saveSettings(dataDir: string | null): Promise<null> {
  return invoke('save_settings', { dataDir });
}

/** The absolute path of the default journal folder, whether or not it exists yet. */
export function defaultDataDir(): Promise<string> {
  return invoke('default_data_dir');
}

/** Shows a folder in the system's file manager. */
export function openDataDir(path: string): Promise<null> {
  return invoke('open_data_dir', { path });
}

/** The journal files of a folder, and whether the folder is missing. */
export function readTree(root: string): Promise<HostTree> {
  return invoke('read_tree', { root });
}

/**
 * Writes journal files into a folder, creating the folder and its sub-folders as needed; the
 * answer tells when the folder itself had to be made.
 */
export function writeFiles(root: string, files: HostFiles): Promise<WriteAnswer> {
  return invoke('write_files', { root, files });
}

/** Removes journal files from a folder. */
export function removeFiles(root: string, paths: readonly string[]): Promise<null> {
  return invoke('remove_files', { root, paths });
}

/** Lets the user choose a folder; null when the dialog was cancelled. */
export function pickFolder(): Promise<string | null> {
  return invoke('pick_folder');
}

/** Lets the user choose where to save a file, proposing a name; null when cancelled. */
export function pickSaveFile(defaultName: string): Promise<string | null> {
  return invoke('pick_save_file', { defaultName });
}

/** Lets the user choose a file to open; null when cancelled. */
export function pickOpenFile(): Promise<string | null> {
  return invoke('pick_open_file');
}

/** Writes one whole text file at an absolute path. */
export function writeTextFile(path: string, contents: string): Promise<null> {
  return invoke('write_text_file', { path, contents });
}

/** Reads one whole text file at an absolute path. */
export function readTextFile(path: string): Promise<string> {
  return invoke('read_text_file', { path });
}

/** Opens a link in the default browser. */
export function openUrl(url: string): Promise<null> {
  return invoke('open_url', { url });
}

/**
 * Keeps a copy of the whole journal (an export document) in the program's own folder, under a
 * name the host chooses; answers the copy's absolute path. For the close of a journal that
 * could not be saved.
 */
export function keepRecoveryCopy(contents: string): Promise<string> {
  return invoke('keep_recovery_copy', { contents });
}

/** The paths of the recovery copies kept since the last call, oldest first; each is answered once. */
export function takeRecoveredCopies(): Promise<string[]> {
  return invoke('take_recovered_copies');
}

/**
 * Registers the page's close handler: from now on a close request of the
 * window is cancelled and announced by calling the listener. Does nothing
 * without the host.
 */
export function onCloseRequested(listener: () => void): void {
  findBridge()?.onCloseRequested(listener);
}

/** Destroys the window, which ends the program. Does nothing without the host. */
export function destroyWindow(): Promise<void> {
  const bridge = findBridge();
  return bridge === undefined ? Promise.resolve() : bridge.destroyWindow();
}

/** The commands bundled as one object, the form the store and the folder lifecycle take. */
export const hostCommands: HostCommands & RecoveryCommands = {
  loadSettings,
  saveSettings,
  defaultDataDir,
  openDataDir,
  readTree,
  writeFiles,
  removeFiles,
  pickFolder,
  pickSaveFile,
  pickOpenFile,
  writeTextFile,
  readTextFile,
  openUrl,
  keepRecoveryCopy,
  takeRecoveredCopies,
};
