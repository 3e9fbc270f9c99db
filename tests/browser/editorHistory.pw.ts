import { expect, test, type Page } from '@playwright/test';
import { DAY, marked, openAt, openDay } from './editorSupport';

const UNDO = 'ControlOrMeta+Z';
const REDO = 'ControlOrMeta+Shift+Z';

/** The day's text as the store keeps it in local storage, once written. */
async function storedDay(page: Page): Promise<string | undefined> {
  return page.evaluate((day) => {
    const stored = localStorage.getItem('dovrel.v2');
    if (stored === null) return undefined;
    const state = JSON.parse(stored) as { journals?: Record<string, string> };
    return state.journals?.[day];
  }, DAY);
}

/** Presses a key and answers the marked text after it. */
async function after(page: Page, key: string): Promise<string> {
  await page.keyboard.press(key);
  return marked(page);
}

test.describe('undo and redo', () => {
  test('typing is undone and redone a word at a time, with every key that asks for it', async ({
    page,
  }) => {
    await openDay(page);
    await page.keyboard.type('one two  three');
    expect(await after(page, UNDO)).toBe('one two  |');
    expect(await after(page, UNDO)).toBe('one |');
    expect(await after(page, REDO)).toBe('one two  |');
    expect(await after(page, UNDO)).toBe('one |');
    expect(await after(page, UNDO)).toBe('|');
    expect(await after(page, UNDO)).toBe('|');
    expect(await after(page, 'ControlOrMeta+Y')).toBe('one |');
    expect(await after(page, REDO)).toBe('one two  |');
    expect(await after(page, REDO)).toBe('one two  three|');
    expect(await after(page, REDO)).toBe('one two  three|');
    await expect.poll(() => storedDay(page)).toBe('one two  three');
    await page.keyboard.press(UNDO);
    await expect.poll(() => storedDay(page)).toBe('one two  ');
  });

  test('deleting is undone a word at a time, and a new edit ends what could be redone', async ({
    page,
  }) => {
    await openAt(page, 'keep one two|');
    for (let i = 0; i < 'one two'.length; i++) await page.keyboard.press('Backspace');
    expect(await marked(page)).toBe('keep |');
    expect(await after(page, UNDO)).toBe('keep one|');
    expect(await after(page, UNDO)).toBe('keep one two|');
    await page.keyboard.press(UNDO); // nothing older: the day was opened with this text
    expect(await marked(page)).toBe('keep one two|');
    await page.keyboard.press('Backspace');
    await page.keyboard.press(UNDO);
    await page.keyboard.type('s');
    expect(await after(page, REDO)).toBe('keep one twos|');
  });

  test('a caret moved by the user ends the typing step', async ({ page }) => {
    await openDay(page);
    await page.keyboard.type('abc');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('x');
    expect(await after(page, UNDO)).toBe('ab|c');
    expect(await after(page, UNDO)).toBe('|');
  });

  test('each clip key, a paste into a clip and a menu pick is one step', async ({
    page,
    context,
  }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await openAt(page, 'x\n|');
    await page.keyboard.type('/wo');
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe('x\n/work-log |');
    await page.keyboard.type('task');
    await page.keyboard.press('Enter');
    const continued = await marked(page);
    expect(continued).toMatch(/^x\n\/work-log task\n +\|$/);
    await page.keyboard.type('more');
    await page.evaluate(() => navigator.clipboard.writeText('p\nq'));
    await page.keyboard.press('ControlOrMeta+V');
    const pasted = await marked(page);
    expect(pasted).toMatch(/^x\n\/work-log task\n +morep\n +q\|$/);

    expect(await after(page, UNDO)).toBe(continued.replace(/\|$/, 'more|'));
    expect(await after(page, UNDO)).toBe(continued);
    expect(await after(page, UNDO)).toBe('x\n/work-log task|');
    expect(await after(page, UNDO)).toBe('x\n/work-log |');
    expect(await after(page, UNDO)).toBe('x\n/wo|');
    expect(await after(page, UNDO)).toBe('x\n|');
    for (let i = 0; i < 6; i++) await page.keyboard.press(REDO);
    expect(await marked(page)).toBe(pasted);
  });

  test('the history starts afresh with each day shown', async ({ page }) => {
    await openDay(page);
    await page.keyboard.type('today');
    await page.getByRole('button', { name: 'Previous day' }).click();
    await page.locator('.editor-face').click();
    await page.keyboard.type('yesterday');
    await page.keyboard.press(UNDO);
    await page.keyboard.press(UNDO);
    expect(await marked(page)).toBe('|');
    await page.getByRole('button', { name: 'Next day' }).click();
    await page.locator('.editor-face').focus();
    await page.keyboard.press(UNDO);
    expect(await page.locator('.editor-face').inputValue()).toBe('today');
  });
});
