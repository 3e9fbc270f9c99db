/**
 * The journal editor in the real host (WebKitGTK, the engine users run): a clip typed and left
 * with Shift+Enter reaches the notebook and the sidecar on disk, a filed clip refuses typing, and
 * the keyword menu picks with Enter.
 */
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { Key, type WebDriver } from 'selenium-webdriver';
import { markText } from '../../ui/editor/testing/caretNotation';
import { afterEach, describe, expect, it } from 'vitest';
import { todayKey } from '../../model/calendar';
import { makeFiledKey, type FiledKey } from '../../model/clips';
import { emptyState, type JournalState } from '../../model/state';
import { stateToFiles } from '../../store/folder';
import { placeCaret, startOnRememberedJournal, type Desktop } from './harness';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/** Starts the program on a journal folder holding the state, with today's page shown. */
function startWithJournal(state: JournalState): Promise<{ desktop: Desktop; journal: string }> {
  return startOnRememberedJournal(
    stateToFiles(state),
    'dovrel-editor-',
    cleanups,
    "return !!document.querySelector('.editor-face')",
    'the journal editor',
  );
}

function journalWith(text: string, filed: FiledKey[] = []): JournalState {
  const today = todayKey();
  return {
    ...emptyState(),
    journals: text === '' ? {} : { [today]: text },
    keywords: ['idea', 'work-log'],
    filed,
  };
}

/** The surface's text with its selection marked (see `caretNotation`). */
async function marked(driver: WebDriver): Promise<string> {
  const [value, start, end] = await driver.executeScript<[string, number, number]>(
    `const face = document.querySelector('.editor-face');
     return [face.value, face.selectionStart, face.selectionEnd];`,
  );
  return markText(value, start, end);
}

/** Reads a file of the journal folder once it has the wanted content, or fails after a while. */
async function fileOnDisk(file: string, wanted: (text: string) => boolean): Promise<string> {
  const deadline = Date.now() + 10_000;
  let last = '';
  while (Date.now() < deadline) {
    last = await readFile(file, 'utf8').catch(() => '');
    if (wanted(last)) return last;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`${file} never got the wanted content; last seen:\n${last}`);
}

describe('the journal editor in the desktop program', () => {
  it('files a clip left with Shift+Enter into its notebook and the sidecar on disk', async () => {
    const { desktop, journal } = await startWithJournal(journalWith(''));
    const { driver } = desktop;
    await driver.actions().sendKeys('/idea buy a lamp').perform();
    // The menu went away at the blank; the rest typed is the clip's content.
    await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
    expect(await marked(driver)).toBe('/idea buy a lamp\n\n|');

    const today = todayKey();
    const notebook = await fileOnDisk(path.join(journal, 'notebooks/idea.md'), (t) =>
      t.includes('buy a lamp'),
    );
    expect(notebook).toContain(`${today} — buy a lamp`);
    const sidecar = JSON.parse(
      await fileOnDisk(path.join(journal, 'dovrel.json'), (t) => t.includes('buy a lamp')),
    ) as { filed: string[] };
    expect(sidecar.filed).toEqual([makeFiledKey(today, 'idea', 'buy a lamp')]);
    const day = await fileOnDisk(path.join(journal, `journals/${today}.md`), (t) => t !== '');
    expect(day).toBe('/idea buy a lamp\n\n');
  });

  it('refuses typing inside a filed clip and takes it on the next line', async () => {
    const text = '/idea buy a lamp\nafter';
    const { desktop } = await startWithJournal(
      journalWith(text, [makeFiledKey(todayKey(), 'idea', 'buy a lamp')]),
    );
    const { driver } = desktop;
    await placeCaret(driver, 10);
    await driver.actions().sendKeys('xy', Key.BACK_SPACE, Key.ENTER).perform();
    expect(await marked(driver)).toBe('/idea buy |a lamp\nafter');
    await placeCaret(driver, text.length);
    await driver.actions().sendKeys('!').perform();
    expect(await marked(driver)).toBe('/idea buy a lamp\nafter!|');
  });

  it('picks the keyword of the menu with Enter', async () => {
    const { desktop } = await startWithJournal(journalWith('note '));
    const { driver } = desktop;
    await placeCaret(driver, 5);
    await driver.actions().sendKeys('/wo').perform();
    const options = await driver.executeScript<string[]>(
      "return [...document.querySelectorAll('.slash-menu [role=option]')].map((o) => o.textContent)",
    );
    expect(options).toEqual(['/work-logwork log']);
    await driver.actions().sendKeys(Key.ENTER, 'plan').perform();
    expect(await marked(driver)).toBe('note \n/work-log plan|');
  });
});
