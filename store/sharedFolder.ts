/**
 * The journal folder as other programs share it: the host watches the current folder and locks it
 * against a second copy of the program, and reports files that changed there, which the store
 * brings in. Without the host none of this runs.
 */
import type { FolderChange, HostCommands, SharedFolderCommands } from './hostCommands';
import { samePath } from './folder';
import type { JournalStore } from './store';

/** What the host answers when another copy of the program holds the folder. */
export const FOLDER_IN_USE_FAILURE =
  'This journal folder is open in another Dovrel window. Close that window first, or choose another folder.';

/** Shown when another copy of the program holds the journal folder: nothing is written there. */
export const FOLDER_IN_USE_MESSAGE =
  'This journal folder is open in another Dovrel window, so nothing is saved here. Close that window, or use Change folder.';

/**
 * Keeps the host watching the store's journal folder whenever it changes, and brings the changes
 * it reports into the store. When another copy of the program holds the folder its writes are held
 * back and the user is told. Returns the function that stops following the store.
 */
export function followJournalFolder(
  store: JournalStore,
  host: HostCommands & SharedFolderCommands,
  onFolderChanged: (listener: (change: FolderChange) => void) => void,
): () => void {
  let watched: string | null = null;
  const follow = () => {
    const folder = store.getDataDir();
    if (folder === null || (watched !== null && samePath(watched, folder))) return;
    watched = folder;
    host.watchFolder(folder).then(
      () => {
        // A folder this copy could not lock before may be free now.
        if (store.getUi().persistError === FOLDER_IN_USE_MESSAGE) store.setPersistError(null);
      },
      (failure: unknown) => {
        if (failure !== FOLDER_IN_USE_FAILURE) return;
        const current = store.getDataDir();
        if (current === null || !samePath(current, folder)) return;
        store.holdWrites(folder, 'in use');
        store.setPersistError(FOLDER_IN_USE_MESSAGE);
      },
    );
  };
  onFolderChanged((change) => void store.receiveOutsideChanges(change.root, change.paths));
  follow();
  return store.subscribe(follow);
}
