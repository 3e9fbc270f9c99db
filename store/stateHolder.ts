/**
 * The store's state holder: the journal being worked on, the journal views were last shown, the
 * folder and the messages, and the views that listen. It decides nothing about writing; it only
 * keeps the values and tells the listeners.
 */
import type { JournalState } from '../model/state';

/**
 * A short word to the user about what an operation did. A brief one fades by itself; a lasting
 * one (where something was kept for the user) stays until the user closes it or the next one
 * comes. `id` tells two notices of the same text apart.
 */
export interface Notice {
  readonly id: number;
  readonly text: string;
  readonly lasting: boolean;
}

/**
 * What the persistence message offers: 'retry' where a save failed or writes wait for a folder
 * that could not be read ("Retry save"); 'folder-gone' while the journal folder is gone ("Make it
 * again here", "Choose another folder"); 'choose-file' after a file that was no export ("Choose
 * another file", "Dismiss"); 'dismiss' for every other message.
 */
export type PersistAction = 'retry' | 'folder-gone' | 'choose-file' | 'dismiss';

/** A conflict copy in the journal folder: the other version of a day or notebook file. */
export interface ConflictCopy {
  /** The copy's path in the folder, such as "journals/2024-05-03.conflict-20261216-102205.md". */
  readonly path: string;
  /** The journal file it is the other version of, such as "journals/2024-05-03.md". */
  readonly of: string;
  readonly text: string;
}

/** What views read: one record per notification, the same record until the next one. */
export interface JournalUi {
  readonly state: JournalState;
  readonly persistError: string | null;
  /** What the message offers; meaningful while `persistError` is set. */
  readonly persistAction: PersistAction;
  readonly dataDir: string | null;
  /** The latest notice, or null before the first one. */
  readonly notice: Notice | null;
  /** A notice about the journal folder (outside changes kept as conflict copies), or null. */
  readonly folderNotice: string | null;
  /** The conflict copies waiting to be settled, oldest first. */
  readonly conflicts: readonly ConflictCopy[];
}

/**
 * The values the store holds. `working` is the journal as changed so far; `published` is the
 * record views see, renewed by `show`. The others are shown as they are at the next `notify`.
 */
export interface StateHolder {
  working: JournalState;
  readonly published: () => JournalState;
  persistError: string | null;
  persistAction: PersistAction;
  dataDir: string | null;
  notice: Notice | null;
  folderNotice: string | null;
  conflicts: readonly ConflictCopy[];
  /** Lets views see the working journal, as a new record, from the next notification on. */
  readonly show: () => void;
  /** The current snapshot. */
  readonly ui: () => JournalUi;
  /** Calls the listener after every notification; returns the function that stops it. */
  readonly subscribe: (listener: () => void) => () => void;
  /** Takes a new snapshot and calls every listener. */
  readonly notify: () => void;
}

/**
 * A fresh record of the same journal. The model never changes a value in place, so the maps and
 * lists can be shared: a later change of the working state makes new ones and never reaches the
 * copy. The new record lets views tell by identity that a publish happened.
 */
export function copyState(state: JournalState): JournalState {
  return { ...state };
}

/** Makes a holder of `state`, with the notice to show from the start. */
export function createStateHolder(state: JournalState, notice: Notice | null): StateHolder {
  const subscribers = new Set<() => void>();
  let published = copyState(state);
  const snapshotOf = (h: StateHolder): JournalUi => ({
    state: published,
    persistError: h.persistError,
    persistAction: h.persistAction,
    dataDir: h.dataDir,
    notice: h.notice,
    folderNotice: h.folderNotice,
    conflicts: h.conflicts,
  });
  let snapshot: JournalUi;
  const holder: StateHolder = {
    working: state,
    published: () => published,
    persistError: null,
    persistAction: 'dismiss',
    dataDir: null,
    notice,
    folderNotice: null,
    conflicts: [],
    show() {
      published = copyState(holder.working);
    },
    ui: () => snapshot,
    subscribe(listener) {
      subscribers.add(listener);
      return () => {
        subscribers.delete(listener);
      };
    },
    notify() {
      snapshot = snapshotOf(holder);
      for (const listener of [...subscribers]) listener();
    },
  };
  snapshot = snapshotOf(holder);
  return holder;
}
