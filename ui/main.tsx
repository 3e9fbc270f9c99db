import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/index';
import { journalStore, loadJournalFolder } from '../store/journalStore';
import { destroyWindow, isDesktop, onCloseRequested } from '../store/hostCommands';
import { AppShell } from './shell/AppShell';
import { isWindowsAgent, saveOnCloseRequest, saveWhenPageGoes } from './shell/pageLifecycle';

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
      // The load reports its own failures in the sidebar; the shell is drawn in any case.
    }
  }

  const root = document.getElementById('root');
  if (root !== null) {
    createRoot(root).render(
      <StrictMode>
        <AppShell />
      </StrictMode>,
    );
  }

  saveWhenPageGoes(journalStore);
  if (desktop) saveOnCloseRequest(journalStore, { onCloseRequested, destroyWindow });
}

void start();
