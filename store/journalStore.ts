/**
 * The page's one journal store and the operations bound to it: the host when the page runs in
 * the desktop window, the browser's local storage otherwise.
 */
import * as exchange from './exchange';
import {
  hostCommands,
  isDesktop,
  onFolderChanged,
  type HostCommands,
  type QuestionCommands,
  type RecoveryCommands,
  type SharedFolderCommands,
} from './hostCommands';
import * as keywordActions from './keywordActions';
import * as lifecycle from './lifecycle';
import { browserPageFiles } from './pageFiles';
import * as recovery from './recovery';
import { followJournalFolder } from './sharedFolder';
import {
  createPreferencesStore,
  rememberIn,
  storedPreferencesIn,
  type PreferencesStore,
} from './preferencesStore';
import {
  createJournalStore,
  type ConflictChoice,
  type DayEditFiling,
  type StateStorage,
} from './store';
import type { FilingEffect } from '../model/filingEffect';
import type { ContinuationAlignment } from '../model/keywords';
import type { VersionHistory } from './versionHistory';

/** The page's local storage, or null when the page has none or may not use it. */
function pageStorage(): StateStorage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    // Reading the property itself throws where storage is refused.
    return null;
  }
}

const host: (HostCommands & SharedFolderCommands & RecoveryCommands & QuestionCommands) | null =
  isDesktop() ? hostCommands : null;

/** The page's one journal store. */
export const journalStore = createJournalStore({
  host,
  storage: pageStorage(),
  system:
    typeof navigator !== 'undefined' && /Windows/.test(navigator.userAgent) ? 'windows' : 'posix',
});

// The journal folder is watched for other programs' changes once it is known.
if (host !== null) followJournalFolder(journalStore, host, onFolderChanged);

const context = { store: journalStore, host, page: browserPageFiles };

/** Said when the settings file could not keep a changed choice. */
export const PREFERENCES_NOT_SAVED_MESSAGE =
  'Could not save the settings. The change lasts until Dovrel is closed.';

/**
 * The page's one holder of the reader's choices. With the host they come with the settings at
 * start and are remembered in its settings file beside the journal folder, but only once the
 * folder is known: a file whose folder could not be read is not replaced by one without it.
 * Without the host they live in local storage.
 */
export const preferencesStore: PreferencesStore =
  host === null
    ? createPreferencesStore(storedPreferencesIn(pageStorage()), rememberIn(pageStorage()))
    : createPreferencesStore({}, (stored) => {
        const folder = journalStore.getDataDir();
        if (folder === null) return;
        // The choice holds for this run either way; the user learns it will not outlast it.
        void host
          .saveSettings(folder, stored)
          .catch(() => journalStore.announce(PREFERENCES_NOT_SAVED_MESSAGE));
      });

/** The operations views and the app shell call, bound to the page's store. */
export interface JournalOperations {
  /**
   * Sets a day's text, filing every clip the edit finished; says what the filing did, so that
   * the editor's undo can take it back (see `DayEditFiling`).
   */
  readonly setBody: (date: string, text: string, takeBack?: DayEditFiling) => FilingEffect | null;
  /** Whether the journal still holds what these filing effects left, so they can be taken back. */
  readonly canTakeBack: (effects: readonly FilingEffect[]) => boolean;
  /** Commits a day when the user leaves it; true when anything new was filed. */
  readonly commitBody: (date: string) => boolean;
  /** Sets a notebook's text. */
  readonly setNotebook: (slug: string, text: string) => void;
  /** Registers a keyword. */
  readonly addKeyword: (name: string) => void;
  /** Renames a keyword, lining up its clips' continuation lines again; true when renamed. */
  readonly renameKeyword: (from: string, to: string, alignment?: ContinuationAlignment) => boolean;
  /** Takes a keyword out of the journal once the user agrees; true when it was removed. */
  readonly removeKeyword: (name: string) => Promise<boolean>;
  /** Deletes a notebook once the user agrees and a copy was kept; true when it was deleted. */
  readonly deleteNotebook: (slug: string) => Promise<boolean>;
  /** Lets the user pick another journal folder. */
  readonly changeFolder: () => Promise<void>;
  /** Shows the journal folder in the file manager. */
  readonly openFolder: () => Promise<void>;
  /** Exports the journal to one Markdown document. */
  readonly exportMarkdown: () => Promise<void>;
  /** Replaces the journal with a Markdown export the user chooses. */
  readonly importMarkdownFile: () => Promise<void>;
  /** Sends the journal to its folder again after a failure. */
  readonly retrySave: () => Promise<void>;
  /** Hides the notice about conflict copies. */
  readonly dismissFolderNotice: () => void;
  /** Puts the persistence message away. */
  readonly dismissMessage: () => void;
  /** Makes the gone journal folder again where it was and writes the journal into it. */
  readonly makeFolderAgain: () => void;
  /** Settles a conflict as the user chose (see the store's `settleConflict`). */
  readonly settleConflict: (copy: string, choice: ConflictChoice) => Promise<boolean>;
  /** Puts a kept version back (see the store's `restoreVersion`). */
  readonly restoreVersion: (path: string, text: string, typeIn?: () => void) => Promise<void>;
  /** The history of days and notebooks. */
  readonly history: VersionHistory;
}

/** The bound operations; each keeps its identity for the life of the page. */
export const journalOperations: JournalOperations = Object.freeze({
  setBody: (date: string, text: string, takeBack?: DayEditFiling) =>
    journalStore.saveJournal(date, text, takeBack),
  canTakeBack: (effects: readonly FilingEffect[]) => journalStore.canTakeBack(effects),
  commitBody: (date: string) => journalStore.saveJournalCommit(date),
  setNotebook: (slug: string, text: string) => journalStore.saveNotebook(slug, text),
  addKeyword: (name: string) => journalStore.saveKeyword(name),
  renameKeyword: (from: string, to: string, alignment?: ContinuationAlignment) =>
    journalStore.saveRenamedKeyword(from, to, alignment),
  removeKeyword: (name: string) => keywordActions.removeKeyword(context, name),
  deleteNotebook: (slug: string) => keywordActions.deleteNotebook(context, slug),
  changeFolder: () => lifecycle.changeFolder(context),
  openFolder: () => lifecycle.openFolder(context),
  exportMarkdown: () => exchange.exportMarkdown(context),
  importMarkdownFile: () => exchange.importMarkdownFile(context),
  retrySave: () => lifecycle.retrySave(context),
  dismissFolderNotice: () => journalStore.dismissFolderNotice(),
  dismissMessage: () => journalStore.setPersistError(null),
  makeFolderAgain: () => lifecycle.makeFolderAgain(context),
  settleConflict: (copy: string, choice: ConflictChoice) =>
    journalStore.settleConflict(copy, choice),
  restoreVersion: (path: string, text: string, typeIn?: () => void) =>
    journalStore.restoreVersion(path, text, typeIn),
  history: journalStore.history,
});

/**
 * The start-up load of the journal folder (nothing without the host). Run once before the
 * interface is built; a failure of the settings or of the default folder is passed on.
 */
export function loadJournalFolder(): Promise<void> {
  return lifecycle.loadJournalFolder(context, preferencesStore.adopt);
}

/**
 * Keeps a copy of the journal with the host when it holds words the folder does not have: the
 * last step of a close whose saving failed. Answers the copy's path, or null.
 */
export function keepRecoveryCopy(): Promise<string | null> {
  return recovery.keepRecoveryCopy(context);
}

/** Tells the user at start where copies kept at earlier failed closes lie (nothing without the host). */
export function announceRecoveredCopies(): Promise<void> {
  return recovery.announceRecoveredCopies(context);
}

// Automated tests read the store through this hook; it exists only under WebDriver.
if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver) {
  Object.defineProperty(window, '__dovrelStore', {
    value: Object.freeze({ store: journalStore, operations: journalOperations }),
  });
}
