import './theme/index';
import {
  announceRecoveredCopies,
  journalStore,
  keepRecoveryCopy,
  loadJournalFolder,
  preferencesStore,
} from '../store/journalStore';
import { destroyWindow, isDesktop, onCloseRequested } from '../store/hostCommands';
import { markStartup } from '../store/startupMark';
import { keepContextMenuToTextFields } from './shell/contextMenu';
import { watchInputMark } from './shell/inputMark';
import { isWindowsAgent, saveOnCloseRequest, saveWhenPageGoes } from './shell/pageLifecycle';
import { applyPreferences } from './theme/applyPreferences';
import { LINUX_WEBKIT_CLASS, isLinuxWebKitAgent } from './theme/engine';
import { startLoadingFaces } from './theme/fonts';

/** Shown when neither the remembered nor the default journal folder could be found. */
const NO_FOLDER_MESSAGE =
  'Could not find the journal folder. Nothing is saved until Dovrel is started again.';

/**
 * Starts the page: the journal folder is loaded first when the host is present, so the first
 * drawing already shows the journal; then the shell is drawn and the saving at hide, unload and
 * window close is set up. The shell's code is fetched and started while the host reads the
 * folder, so the two waits overlap; nothing is drawn before the journal is loaded.
 */
async function start(): Promise<void> {
  if (isWindowsAgent(navigator.userAgent)) document.documentElement.classList.add('win');
  if (isLinuxWebKitAgent(navigator.userAgent)) {
    document.documentElement.classList.add(LINUX_WEBKIT_CLASS);
  }

  // The theme and the text size follow the choices from the first frame on: the browser build
  // has them now, the desktop program once the settings are read with the folder.
  const applyChoices = () => applyPreferences(document.documentElement, preferencesStore.current());
  applyChoices();
  preferencesStore.subscribe(applyChoices);

  startLoadingFaces();
  const shell = import('./drawShell');
  const desktop = isDesktop();
  // In the program's window the engine's page menu (Back, Reload) means nothing; a browser
  // keeps its own.
  if (desktop) keepContextMenuToTextFields(window);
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
    markStartup('journal-loaded');
  }

  const { drawShell } = await shell;
  markStartup('shell-code-ready');
  drawShell(desktop);
  markStartup('shell-render-asked');

  saveWhenPageGoes(journalStore);
  // A close whose saving fails keeps a copy of the journal rather than lose the words.
  if (desktop) {
    saveOnCloseRequest(
      journalStore,
      { onCloseRequested, destroyWindow },
      keepRecoveryCopy,
      watchInputMark(window),
    );
  }
}

void start();
