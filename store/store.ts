/**
 * The journal store: the page's one holder of the journal state. Views read its snapshot and
 * subscribe to it; every change goes through one of its operations, which applies a model
 * function and publishes the result.
 *
 * With the host present the store writes behind to the journal folder: 300 ms after the last
 * change it compares the state with what the folder is known to hold and sends only the
 * differences, one write attempt at a time, the day and notebook files first, then the sidecar,
 * then the removals, so the files a sidecar refers to are always on disk before it. Without the
 * host it keeps the whole state in local storage instead.
 */
import {
  applyAllOpenClipFiling,
  applyJournalWithFiling,
  applyOpenClipFiling,
} from '../model/filing';
import { addKeyword, renameKeyword } from '../model/keywords';
import { wellFormedText } from '../model/wellFormedText';
import {
  emptyState,
  normalizeState,
  parseState,
  stateToJson,
  writeNotebook,
  type JournalState,
} from '../model/state';
import { failureMessage } from './failureMessage';
import { diffFiles, samePath, SIDECAR_NAME, type FolderFiles } from './folder';
import type { HostCommands, WriteAnswer } from './hostCommands';

/** Local storage key of the whole state when the page runs without the host. */
export const STORAGE_KEY = 'dovrel.v2';

/** Local storage key of the older version-1 form: read at start, never written. */
export const LEGACY_STORAGE_KEY = 'dovrel.v1';

/** Quiet time between the last change and the write, in milliseconds. */
export const WRITE_DELAY_MS = 300;

/** Shown when a write fails with a failure that carries no message of its own. */
export const WRITE_FAILED_MESSAGE = 'Could not save the journal folder.';

/** The part of the page's local storage the store uses. */
export type StateStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** What views read: one record per notification, the same record until the next one. */
export interface JournalUi {
  readonly state: JournalState;
  readonly persistError: string | null;
  readonly dataDir: string | null;
}

/** How the store is made: the host's commands (null without the host) and the local storage. */
export interface JournalStoreOptions {
  readonly host: HostCommands | null;
  readonly storage: StateStorage | null;
}

/** The journal store's operations. */
export interface JournalStore {
  /** The state the views see. */
  readonly getState: () => JournalState;
  /** The current snapshot of state, message and folder. */
  readonly getUi: () => JournalUi;
  /** Calls the listener after every notification; returns the function that stops it. */
  readonly subscribe: (listener: () => void) => () => void;
  /** The absolute path of the journal folder, or null. */
  readonly getDataDir: () => string | null;

  /** Sets a day's text, filing every clip that the edit finished. */
  readonly saveJournal: (date: string, text: string) => void;
  /** Files the clip still open at the end of the day; true when anything new was filed. */
  readonly saveJournalCommit: (date: string) => boolean;
  /** Files the open clip of every day; true when anything new was filed. */
  readonly saveAllOpenClips: () => boolean;
  /** Sets a notebook's text. */
  readonly saveNotebook: (slug: string, text: string) => void;
  /** Registers a keyword; publishes even when the name is refused. */
  readonly saveKeyword: (name: string) => void;
  /** Renames a keyword; true when it was renamed. */
  readonly saveRenamedKeyword: (from: string, to: string) => boolean;
  /** Replaces the whole journal, which is then written like any change. */
  readonly replaceState: (state: JournalState) => void;

  /** Takes a state that the folder already holds, abandoning every pending write. */
  readonly hydrate: (state: JournalState) => void;
  /** Sets the journal folder. */
  readonly setDataDir: (path: string | null) => void;
  /** Sets the one message of the persistence subsystem. */
  readonly setPersistError: (message: string | null) => void;
  /** Abandons every write that is in flight or pending. */
  readonly discardPendingWrites: () => void;
  /** Holds automatic writes back (during a folder switch). */
  readonly pauseDesktopPersist: () => void;
  /** Ends the pause; anything changed meanwhile is written after the write delay. */
  readonly resumeDesktopPersist: () => void;
  /** Forgets what the folder holds, so the next write sends every file and the sidecar. */
  readonly markUnflushed: () => void;
  /** Sends every file of the journal again, at once; nothing while paused or held back. */
  readonly retryPersist: () => void;
  /** Writes what is pending now; true when the journal is saved, false when the latest write failed. */
  readonly flushPersist: (force?: boolean) => Promise<boolean>;

  /**
   * Keeps every write out of the folder, which the start-up load could not read: files there
   * that were not read must not be replaced by what is typed meanwhile. Changes stay in memory
   * until `releaseWrites`.
   */
  readonly holdWrites: (folder: string) => void;
  /** Ends `holdWrites`; nothing is written until the next change or flush. */
  readonly releaseWrites: () => void;
  /** Whether automatic writes are paused (a folder switch is under way). */
  readonly isPersistPaused: () => boolean;
  /** Whether writes are held back for the current journal folder. */
  readonly isHoldingWrites: () => boolean;
  /** Whether the journal holds changes that the folder does not have yet. */
  readonly hasUnsavedChanges: () => boolean;
}

interface LoadedState {
  readonly state: JournalState;
  readonly migrated: boolean;
}

/**
 * The state the page starts with from local storage: the current form, else the version-1 form
 * (then marked as migrated), else the empty journal. Storage that cannot even be read counts as
 * no storage, so it is never written over either.
 */
function loadFromStorage(storage: StateStorage | null): LoadedState & { usable: boolean } {
  const empty = { state: emptyState(), migrated: false };
  if (storage === null) return { ...empty, usable: false };
  try {
    const current = storage.getItem(STORAGE_KEY);
    if (current !== null && current !== '') {
      return { state: parseState(current), migrated: false, usable: true };
    }
    const legacy = storage.getItem(LEGACY_STORAGE_KEY);
    if (legacy !== null && legacy !== '') {
      return { state: parseState(legacy), migrated: true, usable: true };
    }
    return { ...empty, usable: true };
  } catch {
    return { ...empty, usable: false };
  }
}

/**
 * A fresh record of the same journal. The model never changes a value in place, so the maps and
 * lists can be shared: a later change of the working state makes new ones and never reaches the
 * copy. The new record lets views tell by identity that a publish happened.
 */
function copyState(state: JournalState): JournalState {
  return { ...state };
}

/** Whether a `write_files` answer says the folder had to be made. */
function madeFolder(answer: WriteAnswer): boolean {
  return answer !== null && typeof answer === 'object' && answer.createdRoot === true;
}

/**
 * Makes the journal store. With a host it writes behind to the folder named by `setDataDir`;
 * without one it keeps the state in the given storage. Timers are the global ones.
 */
export function createJournalStore(options: JournalStoreOptions): JournalStore {
  const { host } = options;
  const loaded = loadFromStorage(options.storage);
  const storage = loaded.usable ? options.storage : null;

  let workingState = loaded.state;
  let publishedState = copyState(workingState);
  let writtenBaseline = copyState(workingState);
  let persistError: string | null = null;
  let dataDir: string | null = null;
  let writeTimer: ReturnType<typeof setTimeout> | null = null;
  let writeGeneration = 0;
  let writeChain: Promise<void> = Promise.resolve();
  let lastWriteFailed = false;
  let forceSidecar = false;
  let persistPaused = false;
  let heldFolder: string | null = null;
  // False once `markUnflushed` forgot what the folder holds, until a write sent everything.
  let baselineKnown = true;
  const subscribers = new Set<() => void>();
  let uiSnapshot: JournalUi = { state: publishedState, persistError, dataDir };

  function notify(): void {
    uiSnapshot = { state: publishedState, persistError, dataDir };
    for (const listener of [...subscribers]) listener();
  }

  function saveToStorage(): void {
    if (storage === null) return;
    try {
      storage.setItem(STORAGE_KEY, stateToJson(workingState));
    } catch {
      // Storage full or refused: the state stays in memory, and no message is shown.
    }
  }

  function isHeld(folder: string | null): boolean {
    return heldFolder !== null && folder !== null && samePath(folder, heldFolder);
  }

  function cancelWriteTimer(): void {
    if (writeTimer !== null) {
      clearTimeout(writeTimer);
      writeTimer = null;
    }
  }

  function startWriteTimer(): void {
    cancelWriteTimer();
    writeTimer = setTimeout(() => {
      writeTimer = null;
      void queueWriteAttempt();
    }, WRITE_DELAY_MS);
  }

  function publish(): void {
    publishedState = copyState(workingState);
    if (host !== null) {
      if (!persistPaused && !isHeld(dataDir)) startWriteTimer();
    } else {
      saveToStorage();
    }
    notify();
  }

  function queueWriteAttempt(): Promise<void> {
    if (host === null) return Promise.resolve();
    const attempt = writeChain.then(() => writeAttempt(host));
    // An attempt never rejects, but the chain must survive even if one did.
    writeChain = attempt.catch(() => undefined);
    return writeChain;
  }

  async function writeAttempt(hostCommands: HostCommands): Promise<void> {
    if (dataDir === null || isHeld(dataDir)) return;
    const generation = writeGeneration;
    const dir = dataDir;
    // States are immutable values, so holding them is as good as copying them.
    const base = writtenBaseline;
    const next = workingState;
    let sent = false;
    try {
      const { writes, removes } = diffFiles(base, next, { alwaysSidecar: forceSidecar });
      const files: Record<string, string> = { ...writes };
      const sidecar = Object.hasOwn(files, SIDECAR_NAME) ? files[SIDECAR_NAME] : undefined;
      delete files[SIDECAR_NAME];
      const ordinary: FolderFiles = files;
      const hasOrdinary = Object.keys(ordinary).length > 0;
      if (!hasOrdinary && sidecar === undefined && removes.length === 0) return;

      const sendsEverything = !baselineKnown;
      let folderMade = false;
      sent = true;
      if (hasOrdinary) folderMade = madeFolder(await hostCommands.writeFiles(dir, ordinary));
      if (writeGeneration !== generation) return;
      if (sidecar !== undefined) {
        const answer = await hostCommands.writeFiles(dir, { [SIDECAR_NAME]: sidecar });
        folderMade = madeFolder(answer) || folderMade;
      }
      if (writeGeneration !== generation) return;
      if (removes.length > 0) await hostCommands.removeFiles(dir, removes);
      if (writeGeneration !== generation) return;

      writtenBaseline = next;
      forceSidecar = false;
      lastWriteFailed = false;
      persistError = null;
      if (sendsEverything) baselineKnown = true;
      if (folderMade && !sendsEverything) {
        // The folder was gone (removed or renamed meanwhile) and now holds only this write's
        // files: the rest of the journal goes there too, at once.
        markUnflushed();
        if (!persistPaused && !isHeld(dataDir)) startWriteTimer();
      }
    } catch (failure) {
      // An error raised by the comparison itself counts as a failed attempt as well.
      sent = true;
      if (writeGeneration === generation) {
        lastWriteFailed = true;
        persistError = failureMessage(failure, WRITE_FAILED_MESSAGE);
      }
    } finally {
      if (sent) notify();
    }
  }

  function savedOutcome(): boolean {
    // Without a folder (none could be found at start) typed words are saved nowhere.
    if (host !== null && dataDir === null) return !hasUnsavedChanges();
    return !lastWriteFailed && !(isHeld(dataDir) && hasUnsavedChanges());
  }

  function hasUnsavedChanges(): boolean {
    const { writes, removes } = diffFiles(writtenBaseline, workingState, {
      alwaysSidecar: forceSidecar,
    });
    return removes.length > 0 || Object.keys(writes).length > 0;
  }

  function discardPendingWrites(): void {
    writeGeneration += 1;
    cancelWriteTimer();
  }

  function markUnflushed(): void {
    forceSidecar = true;
    writtenBaseline = emptyState();
    baselineKnown = false;
  }

  const store: JournalStore = {
    getState: () => publishedState,
    getUi: () => uiSnapshot,
    subscribe(listener) {
      subscribers.add(listener);
      return () => {
        subscribers.delete(listener);
      };
    },
    getDataDir: () => dataDir,

    saveJournal(date, typed) {
      const text = wellFormedText(typed);
      const previous = Object.hasOwn(workingState.journals, date)
        ? (workingState.journals[date] ?? '')
        : '';
      workingState = applyJournalWithFiling(workingState, date, previous, text);
      publish();
    },
    saveJournalCommit(date) {
      const text = Object.hasOwn(workingState.journals, date)
        ? (workingState.journals[date] ?? '')
        : '';
      const result = applyOpenClipFiling(workingState, date, text);
      workingState = result.state;
      if (result.filedNew) publish();
      return result.filedNew;
    },
    saveAllOpenClips() {
      const result = applyAllOpenClipFiling(workingState);
      workingState = result.state;
      if (result.filedNew) publish();
      return result.filedNew;
    },
    saveNotebook(slug, text) {
      workingState = writeNotebook(workingState, slug, wellFormedText(text));
      publish();
    },
    saveKeyword(name) {
      workingState = addKeyword(workingState, name);
      publish();
    },
    saveRenamedKeyword(from, to) {
      const renamed = renameKeyword(workingState, from, to);
      if (renamed === workingState) return false;
      workingState = renamed;
      publish();
      return true;
    },
    replaceState(state) {
      workingState = normalizeState(state);
      publish();
    },

    hydrate(state) {
      discardPendingWrites();
      workingState = normalizeState(state);
      publishedState = copyState(workingState);
      writtenBaseline = copyState(workingState);
      forceSidecar = false;
      lastWriteFailed = false;
      baselineKnown = true;
      notify();
    },
    setDataDir(path) {
      dataDir = path;
      notify();
    },
    setPersistError(message) {
      persistError = message;
      notify();
    },
    discardPendingWrites,
    pauseDesktopPersist() {
      persistPaused = true;
      discardPendingWrites();
    },
    resumeDesktopPersist() {
      persistPaused = false;
      if (host !== null && dataDir !== null && !isHeld(dataDir)) startWriteTimer();
    },
    markUnflushed,
    retryPersist() {
      if (persistPaused || isHeld(dataDir)) return;
      discardPendingWrites();
      markUnflushed();
      void queueWriteAttempt();
    },
    async flushPersist(force = false) {
      if (persistPaused && !force) return savedOutcome();
      if (host === null) {
        saveToStorage();
        return savedOutcome();
      }
      do {
        cancelWriteTimer();
        await queueWriteAttempt();
        // A change made while the attempt ran started a new timer: write it now instead.
      } while (writeTimer !== null);
      return savedOutcome();
    },

    holdWrites(folder) {
      heldFolder = folder;
      if (isHeld(dataDir)) cancelWriteTimer();
    },
    releaseWrites() {
      heldFolder = null;
    },
    isPersistPaused: () => persistPaused,
    isHoldingWrites: () => isHeld(dataDir),
    hasUnsavedChanges,
  };

  if (loaded.migrated && host === null) publish();
  return store;
}
