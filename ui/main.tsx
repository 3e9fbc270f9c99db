import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/index';
import {
  announceRecoveredCopies,
  journalStore,
  keepRecoveryCopy,
  loadJournalFolder,
} from '../store/journalStore';
import { destroyWindow, isDesktop, onCloseRequested } from '../store/hostCommands';
import { AppShell } from './shell/AppShell';
import { quitFlush } from './shell/quitFlush';
import { isWindowsAgent, saveOnCloseRequest, saveWhenPageGoes } from './shell/pageLifecycle';
import { createDesktopUpdateFlow } from './update/desktopUpdateFlow';

/** Shown when neither the remembered nor the default journal folder could be found. */
const NO_FOLDER_MESSAGE =
  'Could not find the journal folder. Nothing is saved until Dovrel is started again.';

/**
 * Starts the page: the journal folder is loaded first when the host is present, so the first
 * drawing already shows the journal; then the shell is drawn and the saving at hide, unload and
 * window close is set up.
 */
async function start(): Promise<void> {
  if (isWindowsAgent(navigator.userAgent)) document.documentElement.classList.add('win');

  const desktop = isDesktop();
  if (desktop) {
    try {
      await loadJournalFolder();
    } catch {
      // Without a journal folder nothing typed can be written: say so rather than let the
      // user write into a journal that vanishes. The shell is drawn in any case.
      journalStore.setPersistError(NO_FOLDER_MESSAGE);
    }
    // Words that an earlier close could not save were kept elsewhere: say where.
    await announceRecoveredCopies();
  }

  // The update flow exists only inside the host; it saves the journal itself before installing.
  const updates = desktop ? createDesktopUpdateFlow(() => quitFlush(journalStore)) : undefined;

  const root = document.getElementById('root');
  if (root !== null) {
    createRoot(root).render(
      <StrictMode>
        <AppShell update={updates?.views} />
      </StrictMode>,
    );
  }
  updates?.start();

  saveWhenPageGoes(journalStore);
  // A close whose saving fails keeps a copy of the journal rather than lose the words.
  if (desktop) {
    saveOnCloseRequest(journalStore, { onCloseRequested, destroyWindow }, keepRecoveryCopy);
  }
}

void start();
