// The journal search, the calendar and the shell's keys in the real program, with real key
// events: xdotool types into the window as a person's keyboard would.
import { execFileSync } from 'node:child_process';
import { readdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { addDays, dayLabel, todayKey } from '../../model/calendar';
import {
  makeRememberedJournal,
  startDesktop,
  visibleWindows,
  withTimeout,
  type Desktop,
} from './harness';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

const SIDECAR = JSON.stringify({ version: 2, keywords: ['idea'], filed: [] });

function xdotool(...args: string[]): string {
  return execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10_000 }).trim();
}

/** Starts the program on a remembered folder and gives its window the keyboard focus. */
async function startWithFolder(
  files: Record<string, string>,
): Promise<{ desktop: Desktop; journal: string; keys: (...keys: string[]) => Promise<void> }> {
  const { root, journal, config } = await makeRememberedJournal(files, 'dovrel-search-');
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await withTimeout(
    desktop.driver.wait(
      async () => (await desktop.driver.findElements(By.css('.editor-face'))).length > 0,
    ),
    20_000,
    'the shell being drawn',
  );
  const window = visibleWindows(desktop.hostPid)[0]!;
  xdotool('windowfocus', '--sync', window);
  const keys = async (...names: string[]) => {
    for (const name of names) {
      xdotool('key', '--window', window, '--delay', '40', name);
      await sleep(60);
    }
  };
  return { desktop, journal, keys };
}

/** Waits until the page answers the script with the expected value; fails with the last one. */
async function until<T>(
  desktop: Desktop,
  script: string,
  expected: T,
  what: string,
): Promise<void> {
  let last: unknown;
  for (let tries = 0; tries < 100; tries += 1) {
    last = await desktop.driver.executeScript<unknown>(script);
    if (JSON.stringify(last) === JSON.stringify(expected)) return;
    await sleep(100);
  }
  throw new Error(`${what}: expected ${JSON.stringify(expected)}, last ${JSON.stringify(last)}`);
}

const HEADING = "return document.querySelector('.mast h1 time')?.getAttribute('datetime') ?? null";
const FACE_TEXT = "return document.querySelector('.editor-face')?.value ?? null";

describe('finding days in the desktop program', () => {
  it('Ctrl+K, typed words and Enter open the day with the first hit selected', async () => {
    const today = todayKey();
    const old = addDays(today, -40);
    const filler = 'An ordinary line.\n'.repeat(100);
    const { desktop, journal, keys } = await startWithFolder({
      [`journals/${today}.md`]: 'Today.\n',
      [`journals/${old}.md`]: `${filler}The hidden treasure lies here.\n${filler}`,
      [`journals/${addDays(today, -3)}.md`]: 'Nothing to find.\n',
      'dovrel.json': SIDECAR,
    });
    const before = await readdir(journal, { recursive: true });

    await keys('ctrl+k');
    await until(
      desktop,
      "return document.activeElement?.getAttribute('aria-label')",
      'Search the journal',
      'the search field taking the focus',
    );
    xdotool('type', '--delay', '40', 'hidden treasure');
    await until(
      desktop,
      "return [...document.querySelectorAll('[role=option]')].map((o) => o.textContent)",
      [`${dayLabel(old)}, ${old.slice(0, 4)}The hidden treasure lies here.`],
      'the results',
    );
    await keys('Return');
    await until(desktop, HEADING, old, 'the day opened');
    const shown = await desktop.driver.executeScript<{ selected: string; scrolled: boolean }>(
      `const face = document.activeElement;
       return {
         selected: face.value.slice(face.selectionStart, face.selectionEnd),
         scrolled: face.scrollTop > 0,
       };`,
    );
    expect(shown).toEqual({ selected: 'hidden', scrolled: true });

    // Escape from a search puts the caret back; nothing new was written into the folder.
    await keys('ctrl+k');
    xdotool('type', '--delay', '40', 'ordinary');
    await keys('Escape');
    await until(
      desktop,
      'return document.querySelectorAll("dialog").length + ":" + document.activeElement?.className',
      '0:editor-face',
      'the search closed',
    );
    expect(await readdir(journal, { recursive: true })).toEqual(before);
    expect(path.basename(journal)).toBe('Journal');
  });

  it('the keys move by day, toggle the sidebar and list themselves, and never type', async () => {
    const today = todayKey();
    const { desktop, keys } = await startWithFolder({
      [`journals/${today}.md`]: 'Today.\n',
      [`journals/${addDays(today, -1)}.md`]: 'Yesterday.\n',
      'dovrel.json': SIDECAR,
    });
    await keys('alt+Left');
    await until(desktop, HEADING, addDays(today, -1), 'Alt+Left');
    await keys('alt+Left');
    await until(desktop, HEADING, addDays(today, -2), 'Alt+Left again');
    await keys('alt+Right');
    await until(desktop, HEADING, addDays(today, -1), 'Alt+Right');
    await until(desktop, FACE_TEXT, 'Yesterday.\n', 'the day untouched');
    await keys('alt+Home');
    await until(desktop, HEADING, today, 'Alt+Home');
    await keys('alt+Right');
    await until(desktop, HEADING, today, 'no day after today');

    const railOpen = "return document.querySelector('aside.rail').classList.contains('open')";
    const wasOpen = await desktop.driver.executeScript<boolean>(railOpen);
    await keys('ctrl+backslash');
    await until(desktop, railOpen, !wasOpen, 'Ctrl+\\');
    await keys('ctrl+backslash');
    await until(desktop, railOpen, wasOpen, 'Ctrl+\\ again');

    const shortcuts =
      'return document.querySelector(\'dialog[aria-label="Keyboard shortcuts"]\')?.open ?? false';
    for (const key of ['F1', 'ctrl+slash']) {
      await keys(key);
      await until(desktop, shortcuts, true, `${key} opening the list of keys`);
      await keys('Escape');
      await until(desktop, shortcuts, false, 'Escape closing it');
    }
    await keys('ctrl+g');
    await until(
      desktop,
      'return document.querySelector(\'dialog[aria-label="Go to a date"]\')?.open ?? false',
      true,
      'Ctrl+G opening the calendar',
    );
    await keys('Left', 'Return');
    await until(desktop, HEADING, addDays(today, -1), 'the day picked in the calendar');
    await keys('alt+Home');
    await until(desktop, HEADING, today, 'Alt+Home');
    await until(desktop, FACE_TEXT, 'Today.\n', 'the text untouched by every key');

    // The clip keys still work after all of them.
    await keys('ctrl+End');
    xdotool('type', '--delay', '40', '/idea buy a lamp');
    await keys('Return');
    xdotool('type', '--delay', '40', 'more');
    // Keys may still be on their way to the page when xdotool returns: wait for the last one.
    let text = '';
    for (let tries = 0; tries < 100 && !text.endsWith('more'); tries += 1) {
      text = await desktop.driver.executeScript<string>(FACE_TEXT);
      await sleep(100);
    }
    expect(text).toMatch(/^Today\.\n\/idea buy a lamp\n +more$/);
  });
});
