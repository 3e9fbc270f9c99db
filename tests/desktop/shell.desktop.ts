/**
 * The app shell in the real program: the start-up load draws today's page of the remembered
 * folder, and a close request of the window files the day's open clip and writes it to the disk
 * before the process ends.
 */
import { readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { dayLabel, todayKey } from '../../model/calendar';
import { By } from 'selenium-webdriver';
import { makeRememberedJournal, startDesktop, withTimeout, type Desktop } from './harness';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/**
 * Starts the program with settings that name a journal folder holding `files`, and waits until
 * the shell has been drawn.
 */
async function startWithFolder(
  files: Record<string, string>,
): Promise<{ desktop: Desktop; journal: string }> {
  const { root, journal, config } = await makeRememberedJournal(files, 'dovrel-shell-');
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await withTimeout(
    desktop.driver.wait(async () => (await desktop.driver.findElements(By.css('.app'))).length > 0),
    20_000,
    'the shell being drawn',
  );
  return { desktop, journal };
}

const SIDECAR = JSON.stringify({ version: 2, keywords: ['idea'], filed: [] });

describe('the shell in the desktop program', () => {
  it('starts on today with the journal of the remembered folder', async () => {
    const today = todayKey();
    const { desktop, journal } = await startWithFolder({
      [`journals/${today}.md`]: 'written before the start\n',
      'dovrel.json': SIDECAR,
    });
    const shown = await desktop.driver.executeScript<{
      heading: string;
      date: string | null;
      text: string;
      folder: string;
      path: string;
    }>(
      `return {
         heading: document.querySelector('.mast h1').textContent,
         date: document.querySelector('.mast h1 time').getAttribute('datetime'),
         text: document.querySelector('.editor textarea').value,
         folder: document.querySelector('.rail-files .rail-static').textContent,
         path: document.querySelector('.rail-files .rail-path').textContent,
       }`,
    );
    expect(shown).toEqual({
      heading: `${dayLabel(today)}today`,
      date: today,
      text: 'written before the start\n',
      folder: 'Journal',
      path: journal,
    });
  });

  it('files the open clip of the day and writes it when the window is closed', async () => {
    const today = todayKey();
    const { desktop, journal } = await startWithFolder({
      [`journals/${today}.md`]: 'a quiet day\n/idea a lamp for the desk',
      'dovrel.json': SIDECAR,
    });
    desktop.requestClose();
    expect(await desktop.waitForExit(10_000)).toBe(0);

    expect(await readFile(path.join(journal, 'notebooks/idea.md'), 'utf8')).toBe(
      `${today} — a lamp for the desk\n\n`,
    );
    const sidecar = JSON.parse(await readFile(path.join(journal, 'dovrel.json'), 'utf8')) as {
      filed: string[];
    };
    expect(sidecar.filed).toEqual([`${today}\nidea\na lamp for the desk`]);
    expect(await readFile(path.join(journal, `journals/${today}.md`), 'utf8')).toBe(
      'a quiet day\n/idea a lamp for the desk',
    );
  });
});
