/**
 * The journal folder's lifecycle: which folder is the journal folder, and how the journal moves
 * between it and the store. The start-up load reads the remembered (or default) folder into the
 * store; Change folder either loads the journal found in a picked folder or writes the current
 * journal into it; Open folder shows the folder in the file manager. Every outcome is reported
 * through the store's one message slot. Without the host all of this does nothing.
 */
import type { StoredPreferences } from './preferences';
import { emptyState } from '../model/state';
import { baseName } from './baseName';
import { failureMessage } from './failureMessage';
import {
  filesToState,
  looksLikeJournalTree,
  samePath,
  SIDECAR_NAME,
  type FolderFiles,
  type SidecarStatus,
} from './folder';
import type { HostCommands, HostTree, QuestionCommands } from './hostCommands';
import { isConflictCopyPath } from './outsideChanges';
import type { JournalStore } from './store';
import { markStartup } from './startupMark';

/** The store and the host (null without it) that the folder operations work with. */
export interface FolderContext {
  readonly store: JournalStore;
  readonly host: (HostCommands & Partial<QuestionCommands>) | null;
}

export const DAMAGED_SIDECAR_MESSAGE = `${SIDECAR_NAME} is damaged. Days and notebooks were loaded; keywords and filed clips may be incomplete.`;
export const MISSING_SIDECAR_MESSAGE = `${SIDECAR_NAME} is missing. Days and notebooks were loaded; keywords and filed clips may be incomplete.`;
export const FOLDER_UNREADABLE_MESSAGE =
  'The journal folder is missing or unreadable. Use Change folder.';
export const REMEMBER_FOLDER_FAILED_MESSAGE = 'Could not remember the journal folder.';
export const OPEN_FOLDER_FAILED_MESSAGE = 'Could not open the journal folder.';
export const PICK_FOLDER_FAILED_MESSAGE = 'Could not open a folder.';
export const CHANGE_FOLDER_FAILED_MESSAGE = 'Could not change the journal folder.';
/** Shown when an unread folder turns out to hold a journal while unsaved changes wait. */
export const UNSAVED_CHANGES_MESSAGE =
  'The journal folder holds a journal that was not loaded, and your changes are not saved yet. Use Change folder and pick an empty folder to save them.';

/** Said after Change folder loaded the journal a picked folder holds. */
export function loadedFromNotice(folder: string): string {
  return `Loaded the journal from “${baseName(folder)}”.`;
}

/** Said after Change folder copied this journal into a picked folder without one. */
export function copiedToNotice(folder: string): string {
  return `Copied this journal to “${baseName(folder)}”.`;
}

/** Asked before Change folder copies this journal into a picked folder that holds none. */
export function copyToQuestion(folder: string): string {
  return `Copy this journal to “${baseName(folder)}”?`;
}

/** The label of the button that copies the journal. */
export const COPY_LABEL = 'Copy';

/** Asked before Change folder opens the journal a picked folder holds. */
export function openFromQuestion(folder: string): string {
  return `Open the journal in “${baseName(folder)}”? This journal stays where it is.`;
}

/** The label of the button that opens the other journal. */
export const OPEN_LABEL = 'Open';

/** What Change folder does with a picked folder. */
export type FolderSwitch = 'same' | 'load' | 'write';

/**
 * What switching to a picked folder means: `same` when it is the current folder however spelled,
 * `load` when it already holds journal files, and `write` when it holds none, so the current
 * journal is written into it.
 */
export function folderSwitchDecision(
  current: string | null,
  picked: string,
  paths: readonly string[],
): FolderSwitch {
  if (current !== null && samePath(current, picked)) return 'same';
  return looksLikeJournalTree(paths) ? 'load' : 'write';
}

/** The message a load leaves about the sidecar, or null when there is nothing to say. */
function sidecarMessage(status: SidecarStatus, files: FolderFiles): string | null {
  if (status === 'corrupt') return DAMAGED_SIDECAR_MESSAGE;
  if (status === 'missing' && looksLikeJournalTree(Object.keys(files))) {
    return MISSING_SIDECAR_MESSAGE;
  }
  return null;
}

/**
 * Start-up: finds the remembered folder (or the default one), reads it and hands its journal to
 * the store. A folder that cannot be read, or a remembered one that is gone, leaves the empty
 * journal with a message, and its writes are held back: files there that could not be read must
 * not be replaced by what is typed meanwhile. Failures of the settings and of the default folder
 * are passed on to the caller. The reader's choices read with the folder go to `adoptPreferences`.
 */
export async function loadJournalFolder(
  { store, host }: FolderContext,
  adoptPreferences: (stored: StoredPreferences) => void = () => undefined,
): Promise<void> {
  if (host === null) return;
  const settings = await host.loadSettings();
  adoptPreferences(settings.preferences ?? {});
  const remembered =
    typeof settings.dataDir === 'string' && settings.dataDir !== '' ? settings.dataDir : null;
  // An empty remembered path names no folder, so the default one is taken instead.
  const folder = remembered ?? (await host.defaultDataDir());
  store.setDataDir(folder);

  let tree: HostTree;
  try {
    tree = await host.readTree(folder);
  } catch (failure) {
    holdUnreadFolder(store, folder, failureMessage(failure, FOLDER_UNREADABLE_MESSAGE));
    return;
  }
  markStartup('tree-received');
  if (tree.missing && remembered !== null) {
    holdUnreadFolder(store, folder, FOLDER_UNREADABLE_MESSAGE);
    return;
  }

  const loaded = filesToState(tree.files);
  markStartup('state-built');
  store.hydrate(loaded.state, {
    sidecarMissing: loaded.sidecar === 'missing',
    folderMissing: tree.missing,
    versions: tree.versions,
  });
  markStartup('hydrated');
  store.noteConflictCopies(conflictCopiesIn(tree.files));
  if (remembered === null) {
    // The default folder is made now, before it is remembered: a remembered folder that is
    // missing at the next start reads as lost, which a user who only opened the program and
    // wrote nothing yet must not be told. Writing an empty batch creates the folder alone; when
    // that fails, the first real write reports the fault.
    if (tree.missing) await host.writeFiles(folder, {}).catch(() => undefined);
    try {
      await host.saveSettings(folder);
    } catch (failure) {
      store.setPersistError(failureMessage(failure, REMEMBER_FOLDER_FAILED_MESSAGE));
      return;
    }
  }
  const message = sidecarMessage(loaded.sidecar, tree.files);
  if (message !== null) store.setPersistError(message);
}

/** The conflict copies among a folder's files, path to text. */
function conflictCopiesIn(files: FolderFiles): Record<string, string> {
  return Object.fromEntries(Object.entries(files).filter(([path]) => isConflictCopyPath(path)));
}

function holdUnreadFolder(store: JournalStore, folder: string, message: string): void {
  store.holdWrites(folder);
  store.hydrate(emptyState());
  store.setPersistError(message, 'retry');
}

/** Shows the journal folder in the system's file manager. */
export async function openFolder({ store, host }: FolderContext): Promise<void> {
  if (host === null) return;
  const folder = store.getDataDir();
  if (folder === null) return;
  try {
    await host.openDataDir(folder);
  } catch (failure) {
    store.setPersistError(failureMessage(failure, OPEN_FOLDER_FAILED_MESSAGE));
  }
}

/**
 * "Make it again here", while the journal folder is gone: the folder is made again where it was
 * and receives the whole journal. Nothing happens unless writes wait for a gone folder.
 */
export function makeFolderAgain({ store, host }: FolderContext): void {
  const gate = store.writeGate();
  if (host === null || gate.kind !== 'held' || gate.reason !== 'gone') return;
  store.releaseWrites();
  store.setPersistError(null);
  store.retryPersist();
}

/**
 * Asks before a switch to the picked folder, saying what it will do. True when the user agrees;
 * without a question to ask (an old host) the switch goes ahead as before.
 */
async function agreesToSwitch(
  host: FolderContext['host'] & object,
  decision: FolderSwitch,
  picked: string,
): Promise<boolean> {
  if (decision === 'same' || host.confirm === undefined) return true;
  return decision === 'write'
    ? host.confirm(copyToQuestion(picked), COPY_LABEL)
    : host.confirm(openFromQuestion(picked), OPEN_LABEL);
}

/**
 * Lets the user pick another journal folder. The current journal is saved first; then a folder
 * that holds a journal is loaded, and a folder without one receives the current journal. The
 * store's automatic writes are paused from before the picked folder is read until the end, and
 * the pause always ends.
 */
export async function changeFolder(context: FolderContext): Promise<void> {
  const { store, host } = context;
  if (host === null || switching.has(store)) return;
  switching.add(store);
  try {
    await switchFolder(store, host);
  } finally {
    switching.delete(store);
  }
}

// Stores with a folder switch under way. A second switch started meanwhile (a double click)
// would end the first one's pause in the middle of it, so it is ignored.
const switching = new WeakSet<JournalStore>();

async function switchFolder(
  store: JournalStore,
  host: NonNullable<FolderContext['host']>,
): Promise<void> {
  let picked: string | null;
  try {
    picked = await host.pickFolder();
  } catch (failure) {
    store.setPersistError(failureMessage(failure, PICK_FOLDER_FAILED_MESSAGE));
    return;
  }
  if (picked === null) return;

  try {
    // The user hears what the switch will do before anything is saved, paused or read again;
    // Cancel leaves everything as it was.
    const first = await host.readTree(picked);
    const asked = folderSwitchDecision(store.getDataDir(), picked, Object.keys(first.files));
    if (!(await agreesToSwitch(host, asked, picked))) return;
  } catch (failure) {
    store.setPersistError(failureMessage(failure, CHANGE_FOLDER_FAILED_MESSAGE));
    return;
  }

  try {
    // A folder whose writes are held back was never read, so it cannot hold the journal: its
    // unsaved changes go into the picked folder instead.
    const held = store.isHoldingWrites();
    if (!held && !(await store.flushPersist())) return;
    store.pauseDesktopPersist();
    const tree = await host.readTree(picked);
    const decision = folderSwitchDecision(store.getDataDir(), picked, Object.keys(tree.files));
    switch (decision) {
      case 'same':
        store.resumeDesktopPersist();
        // The unread folder can be read now: take up what it holds.
        if (held) recoverHeldFolder(store, tree);
        return;
      case 'load': {
        // The gone journal folder, found where it was moved: it goes on there, words and all.
        if (held && store.adoptMovedFolder(picked, tree)) {
          store.resumeDesktopPersist();
          await host.saveSettings(picked);
          store.announce(loadedFromNotice(picked));
          return;
        }
        if (held && store.hasUnsavedChanges()) {
          store.resumeDesktopPersist();
          store.setPersistError(UNSAVED_CHANGES_MESSAGE, 'retry');
          return;
        }
        const loaded = filesToState(tree.files);
        // Whatever was typed while the picked folder was read goes to the current folder
        // before the loaded journal replaces it.
        if (!(await store.flushPersist(true))) {
          store.resumeDesktopPersist();
          return;
        }
        await host.saveSettings(picked);
        store.setDataDir(picked);
        store.releaseWrites();
        store.hydrate(loaded.state, {
          sidecarMissing: loaded.sidecar === 'missing',
          versions: tree.versions,
        });
        store.resumeDesktopPersist();
        store.noteConflictCopies(conflictCopiesIn(tree.files));
        store.setPersistError(sidecarMessage(loaded.sidecar, tree.files));
        store.announce(loadedFromNotice(picked));
        return;
      }
      case 'write': {
        const previous = store.getDataDir();
        store.setDataDir(picked);
        store.markUnflushed();
        if (await store.flushPersist(true)) {
          store.releaseWrites();
          await host.saveSettings(picked);
          store.setPersistError(null);
          store.announce(copiedToNotice(picked));
        } else if (previous !== null) {
          store.setDataDir(previous);
        }
        store.resumeDesktopPersist();
        return;
      }
    }
  } catch (failure) {
    store.resumeDesktopPersist();
    store.setPersistError(failureMessage(failure, CHANGE_FOLDER_FAILED_MESSAGE));
  }
}

/**
 * The sidebar's Retry save. Ordinarily it sends every file of the journal again. While writes
 * are held back for a folder the start-up load could not read, it reads that folder first: when
 * it is still unreadable nothing is written; when it is gone or holds no journal it receives the
 * journal; when it holds a journal and nothing was changed meanwhile, that journal is loaded.
 */
export async function retrySave({ store, host }: FolderContext): Promise<void> {
  const folder = store.getDataDir();
  // During a folder switch the switch decides what is written where.
  if (store.isPersistPaused()) return;
  if (host === null || folder === null || !store.isHoldingWrites()) {
    store.retryPersist();
    return;
  }
  let tree: HostTree;
  try {
    tree = await host.readTree(folder);
  } catch (failure) {
    store.setPersistError(failureMessage(failure, FOLDER_UNREADABLE_MESSAGE), 'retry');
    return;
  }
  // The folder may have been switched while it was read; then the outcome is stale.
  const current = store.getDataDir();
  const stale = current === null || !samePath(current, folder);
  if (stale || store.isPersistPaused() || !store.isHoldingWrites()) return;
  recoverHeldFolder(store, tree);
}

/** Ends the hold on a folder that has just been read successfully. */
function recoverHeldFolder(store: JournalStore, tree: HostTree): void {
  if (tree.missing || !looksLikeJournalTree(Object.keys(tree.files))) {
    // Nothing there can be lost: the folder (re)created with the journal.
    store.releaseWrites();
    store.retryPersist();
    return;
  }
  if (store.hasUnsavedChanges()) {
    store.setPersistError(UNSAVED_CHANGES_MESSAGE, 'retry');
    return;
  }
  const loaded = filesToState(tree.files);
  store.releaseWrites();
  store.hydrate(loaded.state, {
    sidecarMissing: loaded.sidecar === 'missing',
    versions: tree.versions,
  });
  store.setPersistError(sidecarMessage(loaded.sidecar, tree.files));
}
