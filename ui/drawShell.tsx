/**
 * Draws the page: the app shell with the update flow's views, and starts the update flow. Its
 * code (React and every view) is the larger part of the page's script; the start-up loads and
 * starts it while the host reads the journal folder.
 */
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { journalStore } from '../store/journalStore';
import { AppShell } from './shell/AppShell';
import { quitFlush } from './shell/quitFlush';
import { createDesktopUpdateFlow } from './update/desktopUpdateFlow';

/** Draws the shell into the page's root; with the host, the update flow comes with it. */
export function drawShell(desktop: boolean): void {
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
}
