/**
 * The journal store: the page's one holder of the journal state. Views read its snapshot and
 * subscribe to it; every change goes through one of its operations, which applies a model
 * function and publishes the result.
 *
 * With the host present the store writes behind to the journal folder; three parts share that
 * work. The state holder keeps the values views see. The write gate (`writeGate.ts`) is the one
 * place that says whether a write may happen now (open, paused for a folder switch, or held back
 * from a folder) and starts one 300 ms after the last change; its generation abandons writes in
 * flight. The folder writer (`folderWriter.ts`) sends what differs from what the folder holds.
 * Without the host the store keeps the whole state in local storage instead, at a pace the
 * journal's size allows (`storageWriter.ts`).
 */
import {
  applyAllOpenClipFiling,
  applyJournalWithFiling,
  applyOpenClipFiling,
} from '../model/filing';
import { filingEffectOf, revertFilingEffects, type FilingEffect } from '../model/filingEffect';
import {
  addKeyword,
  deleteNotebook,
  removeKeyword,
  renameKeyword,
  type ContinuationAlignment,
} from '../model/keywords';
import { wellFormedText } from '../model/wellFormedText';
import { memberText } from '../model/textMap';
import {
  applyJournal,
  emptyState,
  normalizeState,
  parseState,
  stateToJson,
  writeNotebook,
  type JournalState,
} from '../model/state';
import { keepUnderNewKey } from './storageCopy';
import { createFolderWriter, type StoreHost } from './folderWriter';
import type { HostTree, HostVersions } from './hostCommands';
import { createKnownVersions } from './knownVersions';
import type { HostSystem } from './saveFailure';
import { fileTextsAt, isConflictCopyPath, conflictCopyTime, copyOrigin } from './outsideChanges';
import {
  createStateHolder,
  type ConflictCopy,
  type JournalUi,
  type Notice,
  type PersistAction,
} from './stateHolder';
import type { KeepReason } from './versionArchive';
import {
  createHostHistory,
  createStorageHistory,
  HISTORY_FAILED_MESSAGE,
  type VersionHistory,
} from './versionHistory';
import { createWritingSessions } from './writingSessions';
import { createStorageWriter } from './storageWriter';
import { createWriteGate, type HoldReason, type WriteGateState } from './writeGate';

export {
  conflictCopiesMessage,
  folderGoneMessage,
  WRITE_FAILED_MESSAGE,
  type StoreHost,
} from './folderWriter';
export type { ConflictCopy, JournalUi, Notice, PersistAction } from './stateHolder';

/** How a conflict is settled: our text, the other version's, or both in one. */
export type ConflictChoice = 'mine' | 'other' | 'both';

/** Said when a conflict could not be settled; nothing was changed. */
export const SETTLE_FAILED_MESSAGE =
  'The conflict could not be settled: the history could not keep both versions, or the folder could not be written. Nothing was changed.';

/** The path of a day's file and of a notebook's file in the journal folder. */
export const dayPath = (date: string): string => `journals/${date}.md`;
export const notebookPath = (slug: string): string => `notebooks/${slug}.md`;

/** Two digits. */
const pad = (n: number) => String(n).padStart(2, '0');

/**
 * Both versions of a conflict in one text: ours, then a line saying where the other version was
 * kept and when it was made, then the other's text.
 */
export function bothVersionsText(ours: string, theirs: string, copy: string): string {
  const at = conflictCopyTime(copy);
  const when =
    at === null
      ? ''
      : ` on ${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} at ${pad(at.getHours())}:${pad(at.getMinutes())}`;
  const head = ours.replace(/\n+$/, '');
  const line = `--- The other version, from "${copy}"${when}: ---`;
  return `${head}${head === '' ? '' : '\n\n'}${line}\n\n${theirs}`;
}
export { WRITE_DELAY_MS, type HoldReason, type WriteGateState } from './writeGate';

/** Local storage key of the whole state when the page runs without the host. */
export const STORAGE_KEY = 'dovrel.v2';

/** Local storage key of the older version-1 form: read at start, never written. */
export const LEGACY_STORAGE_KEY = 'dovrel.v1';

/** The part of the page's local storage the store uses. */
export type StateStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** Said once when the journal kept in local storage could not be read and was kept aside. */
export function damagedEntryKeptMessage(key: string): string {
  return `The journal saved in this browser could not be read. Its text was kept under “${key}” in this browser’s local storage, and a new journal was started.`;
}

/** Said when an unreadable journal entry could not be kept aside, so nothing may replace it. */
export const DAMAGED_ENTRY_NOT_KEPT_MESSAGE =
  'The journal saved in this browser could not be read, and no copy of it could be kept, so it was left as it is. Nothing you write here is saved in this browser.';

/** Prefix of the key a damaged journal entry of local storage is kept under. */
export const DAMAGED_STORAGE_PREFIX = `${STORAGE_KEY}.damaged-`;

/** How the store is made: the host's commands (null without the host) and the local storage. */
export interface JournalStoreOptions {
  readonly host: StoreHost | null;
  readonly storage: StateStorage | null;
  /** The clock conflict copies are named by; the real one when not given. */
  readonly now?: () => Date;
  /** Whose error numbers the host's failures carry; 'posix' when not given. */
  readonly system?: HostSystem;
}

/**
 * Filing effects of earlier edits of a day that an edit takes back, newest first: an undo takes
 * back its own step's effect and sets the text without filing it again (`refile` false); the
 * edit that removes a clip its previous edits were shrinking takes theirs back and is then filed
 * as usual, so a clip removed key by key leaves its notebook as removing it at once would. When
 * the journal no longer holds what an effect left, nothing is taken back and the edit is filed
 * as usual.
 */
export interface DayEditFiling {
  readonly effects: readonly FilingEffect[];
  readonly refile: boolean;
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

  /**
   * Sets a day's text, filing every clip that the edit finished, and says what the filing did to
   * the notebooks and filed keys (null when nothing). With `takeBack`, the effects of earlier
   * edits are taken back first (see `DayEditFiling`).
   */
  readonly saveJournal: (
    date: string,
    text: string,
    takeBack?: DayEditFiling,
  ) => FilingEffect | null;
  /** Whether the journal still holds what these filing effects left, so they can be taken back. */
  readonly canTakeBack: (effects: readonly FilingEffect[]) => boolean;
  /** Files the clip still open at the end of the day; true when anything new was filed. */
  readonly saveJournalCommit: (date: string) => boolean;
  /** Files the open clip of every day; true when anything new was filed. */
  readonly saveAllOpenClips: () => boolean;
  /** Sets a notebook's text. */
  readonly saveNotebook: (slug: string, text: string) => void;
  /** Registers a keyword; publishes even when the name is refused. */
  readonly saveKeyword: (name: string) => void;
  /**
   * Renames a keyword; true when it was renamed. `alignment` lines continuation lines up under a
   * renamed clip as the editor does (one space per character when not given).
   */
  readonly saveRenamedKeyword: (
    from: string,
    to: string,
    alignment?: ContinuationAlignment,
  ) => boolean;
  /** Takes a keyword out of the list (days, notebooks and filed keys stay); true when it was one. */
  readonly saveRemovedKeyword: (name: string) => boolean;
  /** Deletes a notebook (its file goes at the next write); true when there was one. */
  readonly saveDeletedNotebook: (slug: string) => boolean;
  /**
   * Replaces the whole journal, which is then written like any change; with a reason, every
   * file it replaces is kept in the history for that reason (an import).
   */
  readonly replaceState: (state: JournalState, reason?: KeepReason) => void;
  /** The history of days and notebooks. */
  readonly history: VersionHistory;
  /**
   * Puts a kept version back as the text of its day or notebook file; the text it replaces is
   * kept in the history first. Goes through the store like any change of a day or notebook:
   * `typeIn`, when given, types the text into the shown editor (so the editor's undo takes it
   * back); whatever it did not bring about is set directly.
   */
  readonly restoreVersion: (path: string, text: string, typeIn?: () => void) => Promise<void>;
  /** Ends every writing session (the page left a day or notebook, or was hidden). */
  readonly endWritingSessions: () => void;
  /** Notes conflict copies found in the folder (path to text) to be settled by the user. */
  readonly noteConflictCopies: (copies: Readonly<Record<string, string>>) => void;
  /**
   * Settles a conflict as the user chose: both versions are kept in the history, the day or
   * notebook gets the chosen text, and then the conflict copy is removed. Resolves false when
   * nothing was settled (then nothing changed and the user is told).
   */
  readonly settleConflict: (copy: string, choice: ConflictChoice) => Promise<boolean>;

  /**
   * Takes a state that the folder already holds, abandoning every pending write. `sidecarMissing`
   * says the folder has no sidecar: the next write into it then brings one, so a folder this
   * program has written always holds it. `versions` are the versions of the folder's files as
   * read, which later writes expect to find.
   */
  readonly hydrate: (state: JournalState, options?: HydrateOptions) => void;
  /**
   * Brings in files of the journal folder that changed outside: read them, take what was changed
   * only there, keep both where the page changed them too. Runs in turn with the writes.
   */
  readonly receiveOutsideChanges: (folder: string, paths: readonly string[]) => Promise<void>;
  /** Hides the folder notice. */
  readonly dismissFolderNotice: () => void;
  /** Sets the journal folder. */
  readonly setDataDir: (path: string | null) => void;
  /**
   * Sets the one message of the persistence subsystem and what it offers ('dismiss' when not
   * given; see `PersistAction`).
   */
  readonly setPersistError: (message: string | null, action?: PersistAction) => void;
  /** Tells the user what an operation did (see `Notice`). */
  readonly announce: (text: string, options?: { readonly lasting?: boolean }) => void;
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
   * Keeps every write out of the folder: the start-up load could not read it ('unread'), so files
   * there that were not read must not be replaced by what is typed meanwhile, or another copy of
   * the program holds it ('in use'). Changes stay in memory until `releaseWrites`.
   */
  readonly holdWrites: (folder: string, reason?: HoldReason) => void;
  /**
   * While writes wait for a journal folder that is gone: makes `folder` the journal folder when
   * its files are just what the gone one held (it was moved there), keeping the journal and
   * writing what changed since; true then. Otherwise nothing changes.
   */
  readonly adoptMovedFolder: (folder: string, tree: HostTree) => boolean;
  /** Ends `holdWrites`; nothing is written until the next change or flush. */
  readonly releaseWrites: () => void;
  /** Whether a write may happen now, and if not, why (see `WriteGateState`). */
  readonly writeGate: () => WriteGateState;
  /** Whether automatic writes are paused (a folder switch is under way). */
  readonly isPersistPaused: () => boolean;
  /** Whether writes are held back for the current journal folder. */
  readonly isHoldingWrites: () => boolean;
  /** Whether the journal holds changes that the folder does not have yet. */
  readonly hasUnsavedChanges: () => boolean;
}

/** What `hydrate` is told about the folder besides its journal. */
export interface HydrateOptions {
  readonly sidecarMissing?: boolean;
  /** The folder is not there (yet): its first write makes it, which is no sign of its loss. */
  readonly folderMissing?: boolean;
  readonly versions?: HostVersions;
}

interface LoadedState {
  readonly state: JournalState;
  readonly migrated: boolean;
  /** The stored text under `STORAGE_KEY` when it holds no journal that can be read. */
  readonly damaged: string | null;
}

/**
 * Whether a stored text holds a journal: JSON of a journal object of version 2 or 1. Anything
 * else would read as the empty journal, and the first save would write over it for good.
 */
function isReadableJournal(text: string): boolean {
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
    const version = (value as { version?: unknown }).version;
    return version === 2 || version === 1;
  } catch {
    return false;
  }
}

/**
 * The state the page starts with from local storage: the current form, else the version-1 form
 * (then marked as migrated), else the empty journal. Storage that cannot even be read counts as
 * no storage, so it is never written over either.
 */
function loadFromStorage(storage: StateStorage | null): LoadedState & { usable: boolean } {
  const empty = { state: emptyState(), migrated: false, damaged: null };
  if (storage === null) return { ...empty, usable: false };
  try {
    const current = storage.getItem(STORAGE_KEY);
    if (current !== null && current !== '') {
      const damaged = isReadableJournal(current) ? null : current;
      return { state: parseState(current), migrated: false, damaged, usable: true };
    }
    const legacy = storage.getItem(LEGACY_STORAGE_KEY);
    if (legacy !== null && legacy !== '') {
      return { state: parseState(legacy), migrated: true, damaged: null, usable: true };
    }
    return { ...empty, usable: true };
  } catch {
    return { ...empty, usable: false };
  }
}

/**
 * Makes the journal store. With a host it writes behind to the folder named by `setDataDir`;
 * without one it keeps the state in the given storage. Timers are the global ones.
 */
export function createJournalStore(options: JournalStoreOptions): JournalStore {
  const { host } = options;
  const loaded = loadFromStorage(options.storage);
  let storage = loaded.usable ? options.storage : null;
  let startNotice: Notice | null = null;
  if (host === null && storage !== null && loaded.damaged !== null) {
    const kept = keepUnderNewKey(storage, DAMAGED_STORAGE_PREFIX, loaded.damaged, new Date());
    // Without a copy the entry must stay as it is: this page then saves nothing there.
    if (kept === null) storage = null;
    const text = kept === null ? DAMAGED_ENTRY_NOT_KEPT_MESSAGE : damagedEntryKeptMessage(kept);
    startNotice = { id: 1, text, lasting: true };
  }

  const holder = createStateHolder(loaded.state, startNotice);
  const clock = options.now ?? (() => new Date());
  const history: VersionHistory =
    host !== null && host.keepVersions !== undefined
      ? createHostHistory(host as Required<StoreHost>, () => holder.dataDir)
      : createStorageHistory(storage, () => clock().getTime());
  const sessions = createWritingSessions();
  // The history says once that it cannot keep versions, until it can again.
  let historyFailureSaid = false;
  const historyFailed = () => {
    if (historyFailureSaid) return;
    historyFailureSaid = true;
    store.announce(HISTORY_FAILED_MESSAGE, { lasting: true });
  };
  /** Keeps versions in the history, telling a failure once; true when they were kept. */
  const keepVersions = async (
    files: Readonly<Record<string, string>>,
    reason: KeepReason,
  ): Promise<boolean> => {
    const kept = await history.keep(files, reason);
    if (!kept) historyFailed();
    else historyFailureSaid = false;
    return kept;
  };
  /** Without the host: the text a change replaces is kept at the start of a writing session. */
  const keepInBrowser = (path: string, previous: string | undefined, next: string) => {
    if (host !== null || storage === null) return;
    if (!sessions.wrote(path, clock().getTime())) return;
    if (previous === undefined || previous === next || previous.trim() === '') return;
    void keepVersions({ [path]: previous }, 'writing');
  };
  const versions = createKnownVersions();
  const gate = createWriteGate(
    () => holder.dataDir,
    () => void writer.queueAttempt(),
  );
  const writer = createFolderWriter({
    host,
    holder,
    gate,
    versions,
    publish,
    now: clock,
    system: options.system ?? 'posix',
    history: {
      ...history,
      keep: keepVersions,
    },
    sessions,
    historyFailed,
    conflictCopiesKept: (copies) => store.noteConflictCopies(copies),
  });
  const storageWriter = createStorageWriter(() => {
    if (storage === null) return 0;
    const json = stateToJson(holder.working);
    try {
      storage.setItem(STORAGE_KEY, json);
    } catch {
      // Storage full or refused: the state stays in memory, and no message is shown.
    }
    return json.length;
  });

  /**
   * Shows the working journal; with the host it is written when the gate allows, without it it
   * goes to local storage (at once unless the journal is so large that saving would slow typing).
   */
  function publish(): void {
    holder.show();
    if (host !== null) gate.schedule();
    else storageWriter.changed();
    holder.notify();
  }

  function savedOutcome(): boolean {
    // Without a folder (none could be found at start) typed words are saved nowhere.
    if (host !== null && holder.dataDir === null) return !writer.hasUnsavedChanges();
    return !writer.lastWriteFailed() && !(gate.isHeld() && writer.hasUnsavedChanges());
  }

  /** Sets the text of a day or notebook by its file path, as the views' changes do. */
  function setFileText(path: string, text: string): void {
    const day = /^journals\/(\d{4}-\d{2}-\d{2})\.md$/.exec(path);
    if (day !== null) {
      store.saveJournal(day[1] ?? '', text);
      return;
    }
    const notebook = /^notebooks\/(.+)\.md$/.exec(path);
    if (notebook !== null) store.saveNotebook(notebook[1] ?? '', text);
  }

  const store: JournalStore = {
    getState: () => holder.published(),
    getUi: () => holder.ui(),
    subscribe: (listener) => holder.subscribe(listener),
    getDataDir: () => holder.dataDir,

    saveJournal(date, typed, takeBack) {
      const text = wellFormedText(typed);
      const before = holder.working;
      const previous = memberText(before.journals, date) ?? '';
      keepInBrowser(dayPath(date), previous, text);
      const reverted =
        takeBack === undefined || takeBack.effects.length === 0
          ? null
          : revertFilingEffects(before, takeBack.effects);
      holder.working =
        reverted !== null && !takeBack!.refile
          ? applyJournal(reverted, date, text)
          : applyJournalWithFiling(reverted ?? before, date, previous, text);
      publish();
      return filingEffectOf(before, holder.working);
    },
    canTakeBack: (effects) => revertFilingEffects(holder.working, effects) !== null,
    saveJournalCommit(date) {
      sessions.endAll();
      const text = memberText(holder.working.journals, date) ?? '';
      const result = applyOpenClipFiling(holder.working, date, text);
      holder.working = result.state;
      if (result.filedNew) publish();
      return result.filedNew;
    },
    saveAllOpenClips() {
      const result = applyAllOpenClipFiling(holder.working);
      holder.working = result.state;
      if (result.filedNew) publish();
      return result.filedNew;
    },
    saveNotebook(slug, text) {
      const next = wellFormedText(text);
      keepInBrowser(notebookPath(slug), memberText(holder.working.notebooks, slug), next);
      holder.working = writeNotebook(holder.working, slug, next);
      publish();
    },
    saveKeyword(name) {
      holder.working = addKeyword(holder.working, name);
      publish();
    },
    saveRenamedKeyword(from, to, alignment) {
      const renamed = renameKeyword(holder.working, from, to, alignment);
      if (renamed === holder.working) return false;
      holder.working = renamed;
      publish();
      return true;
    },
    saveRemovedKeyword(name) {
      const removed = removeKeyword(holder.working, name);
      if (removed === holder.working) return false;
      holder.working = removed;
      publish();
      return true;
    },
    saveDeletedNotebook(slug) {
      const deleted = deleteNotebook(holder.working, slug);
      if (deleted === holder.working) return false;
      holder.working = deleted;
      publish();
      return true;
    },
    replaceState(state, reason) {
      const next = normalizeState(state);
      // Without the host an import keeps the journal it replaces whole in local storage
      // already (see the exchange), so only the folder's files are kept one by one.
      if (reason !== undefined && host !== null) writer.keepNext(null, reason);
      holder.working = next;
      publish();
    },
    history: { ...history, keep: keepVersions },
    async restoreVersion(path, text, typeIn) {
      const current = fileTextsAt(holder.working, [path])[path];
      if (host !== null) writer.keepNext([path], 'restore');
      else if (current !== undefined && current !== text) {
        await keepVersions({ [path]: current }, 'restore');
      }
      typeIn?.();
      if ((fileTextsAt(holder.working, [path])[path] ?? '') !== text) setFileText(path, text);
    },
    endWritingSessions: () => sessions.endAll(),
    noteConflictCopies(copies) {
      const known = new Set(holder.conflicts.map((conflict) => conflict.path));
      const added: ConflictCopy[] = Object.entries(copies)
        .filter(([path]) => isConflictCopyPath(path) && !known.has(path))
        .map(([path, text]) => ({ path, of: copyOrigin(path), text }));
      if (added.length === 0) return;
      holder.conflicts = [...holder.conflicts, ...added];
      // The outside's version is kept in the history as well, whatever becomes of the copy.
      for (const conflict of added) void keepVersions({ [conflict.of]: conflict.text }, 'other');
      holder.notify();
    },
    async settleConflict(copy, choice) {
      const conflict = holder.conflicts.find((c) => c.path === copy);
      const dir = holder.dataDir;
      if (conflict === undefined || host === null || dir === null) return false;
      const ours = fileTextsAt(holder.working, [conflict.of])[conflict.of] ?? '';
      const theirs = conflict.text;
      const failed = () => {
        store.setPersistError(SETTLE_FAILED_MESSAGE);
        return false;
      };
      if (!(await keepVersions({ [conflict.of]: ours }, 'conflict'))) return failed();
      if (!(await keepVersions({ [conflict.of]: theirs }, 'other'))) return failed();
      const next =
        choice === 'mine'
          ? ours
          : choice === 'other'
            ? theirs
            : bothVersionsText(ours, theirs, copy);
      if (next !== ours) {
        writer.keepNext([conflict.of], 'conflict');
        setFileText(conflict.of, next);
      }
      if (!(await store.flushPersist())) return false;
      try {
        await host.removeFiles(dir, [copy]);
      } catch {
        return failed();
      }
      holder.conflicts = holder.conflicts.filter((c) => c.path !== copy);
      if (holder.conflicts.length === 0) holder.folderNotice = null;
      holder.notify();
      return true;
    },

    hydrate(state, options = {}) {
      gate.discard();
      versions.reset(holder.dataDir, options.versions ?? {});
      holder.working = normalizeState(state);
      holder.conflicts = [];
      holder.show();
      writer.hydrate(options.sidecarMissing === true, options.folderMissing !== true);
      holder.notify();
    },
    setDataDir(path) {
      holder.dataDir = path;
      holder.notify();
    },
    receiveOutsideChanges: (folder, paths) => writer.queueOutsideChanges(folder, paths),
    dismissFolderNotice() {
      holder.folderNotice = null;
      holder.notify();
    },
    setPersistError(message, action = 'dismiss') {
      holder.persistError = message;
      holder.persistAction = action;
      holder.notify();
    },
    announce(text, { lasting = false } = {}) {
      holder.notice = { id: (holder.notice?.id ?? 0) + 1, text, lasting };
      holder.notify();
    },
    discardPendingWrites: () => gate.discard(),
    pauseDesktopPersist: () => gate.pause(),
    resumeDesktopPersist() {
      gate.resume();
      if (host !== null && holder.dataDir !== null) gate.schedule();
    },
    markUnflushed: () => writer.markUnflushed(),
    retryPersist() {
      if (!gate.isOpen()) return;
      gate.discard();
      writer.markUnflushed();
      void writer.queueAttempt();
    },
    async flushPersist(force = false) {
      if (gate.isPaused() && !force) return savedOutcome();
      if (host === null) {
        storageWriter.flush();
        return savedOutcome();
      }
      do {
        gate.cancelDelay();
        await writer.queueAttempt();
        // A change made while the attempt ran started the delay again: write it now instead.
      } while (gate.isDelayRunning());
      return savedOutcome();
    },

    holdWrites: (folder, reason = 'unread') => gate.hold(folder, reason),
    adoptMovedFolder(folder, tree) {
      const held = gate.state();
      if (held.kind !== 'held' || held.reason !== 'gone' || tree.missing) return false;
      const gone = holder.dataDir;
      holder.dataDir = folder;
      if (!writer.adoptMovedFolder(tree.files)) {
        holder.dataDir = gone;
        return false;
      }
      gate.release();
      versions.reset(folder, tree.versions ?? {});
      holder.persistError = null;
      gate.schedule();
      holder.notify();
      return true;
    },
    releaseWrites: () => gate.release(),
    writeGate: () => gate.state(),
    isPersistPaused: () => gate.isPaused(),
    isHoldingWrites: () => gate.isHeld(),
    hasUnsavedChanges: () => writer.hasUnsavedChanges(),
  };

  // The damaged entry is kept elsewhere now: the journal that replaces it goes in at once, so
  // the next start finds a readable entry and says nothing again.
  if ((loaded.migrated || (loaded.damaged !== null && storage !== null)) && host === null) {
    publish();
  }
  return store;
}
