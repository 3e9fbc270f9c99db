/**
 * The real program for the benchmarks: started on a remembered journal folder, measured once its
 * editor is drawn and its fonts are loaded.
 */
import { rm } from 'node:fs/promises';
import type { JournalState } from '../model/state';
import { stateToFiles } from '../store/folder';
import { makeRememberedJournal, startDesktop, type Desktop } from '../tests/desktop/harness';

/**
 * Runs `work` in the real program started on a journal folder holding `state`, once the editor is
 * drawn and the fonts are loaded. The program is stopped and the folder removed afterwards.
 */
export async function inRealProgram(
  state: JournalState,
  prefix: string,
  work: (desktop: Desktop) => Promise<void>,
  startTimeout = 90_000,
): Promise<void> {
  const { root, config } = await makeRememberedJournal(stateToFiles(state), prefix);
  try {
    const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config }, startTimeout });
    try {
      const { driver } = desktop;
      await driver.wait(
        () => driver.executeScript<boolean>("return !!document.querySelector('.editor-face')"),
        60_000,
      );
      await driver.executeAsyncScript('document.fonts.ready.then(() => arguments[0]())');
      await work(desktop);
    } finally {
      await desktop.stop();
    }
  } finally {
    await rm(root, { recursive: true, force: true });
  }
}
