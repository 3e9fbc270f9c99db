/**
 * Recovery copies: the last resort when the program closes while the journal cannot be saved into
 * its folder (the disk is full or read-only, the folder is gone, or writes are held back for a
 * folder that could not be read). The whole journal goes to the host as one export document,
 * which the host keeps in the program's own folder under a name it chooses; the next start says
 * where the copy lies. The page never names the file.
 */
import type { RecoveryCommands } from './hostCommands';
import { journalToMarkdown } from './markdown';
import type { JournalStore } from './store';

/** The store and the host (null without it) that recovery works with. */
export interface RecoveryContext {
  readonly store: JournalStore;
  readonly host: RecoveryCommands | null;
}

/**
 * The notice for recovery copies kept at earlier closes, or null when there are none. It names
 * the newest copy; a user who closed several times with a failing disk learns how many there are.
 */
export function recoveredCopiesMessage(paths: readonly string[]): string | null {
  const newest = paths.at(-1);
  if (newest === undefined) return null;
  if (paths.length === 1) {
    return `Dovrel could not save your last changes when it closed. A copy of the whole journal from that moment was kept in "${newest}".`;
  }
  return `Dovrel could not save your changes when it closed, ${paths.length} times. A copy of the whole journal was kept each time; the newest is "${newest}".`;
}

/**
 * Keeps a copy of the journal when it holds changes that the folder does not have. Answers the
 * copy's path, or null when nothing needed keeping or the copy could not be made (the program is
 * closing: there is no one left to tell).
 */
export async function keepRecoveryCopy({ store, host }: RecoveryContext): Promise<string | null> {
  if (host === null) return null;
  try {
    if (!store.hasUnsavedChanges()) return null;
    return await host.keepRecoveryCopy(journalToMarkdown(store.getState()));
  } catch {
    return null;
  }
}

/**
 * Tells the user at start about recovery copies kept since the last start. The notice joins a
 * message the start-up load left rather than hiding it. A failure to ask says nothing: there is
 * nothing the user could do about it.
 */
export async function announceRecoveredCopies({ store, host }: RecoveryContext): Promise<void> {
  if (host === null) return;
  let copies: readonly string[];
  try {
    copies = await host.takeRecoveredCopies();
  } catch {
    return;
  }
  const notice = recoveredCopiesMessage(copies);
  if (notice === null) return;
  const current = store.getUi().persistError;
  store.setPersistError(current === null ? notice : `${current} ${notice}`);
}
