import { expect, test, type Page } from '@playwright/test';
import { charBox, filedKey, frames, marked, openDay, select } from './editorSupport';

const TEXT = 'before\n/idea buy a lamp\nafter';
const SLASH = TEXT.indexOf('/');
/** Just past the clip's last character, where its line feed stands. */
const CLIP_END = TEXT.indexOf('\nafter');
/** A position in the middle of the clip's content. */
const INSIDE = TEXT.indexOf('a lamp');
const FILED = [filedKey('idea', 'buy a lamp')];

async function text(page: Page): Promise<string> {
  return page.locator('.editor-face').inputValue();
}

/** The centre of the character at an index, in viewport pixels. */
async function pointAt(page: Page, index: number): Promise<{ x: number; y: number }> {
  const box = await charBox(page, index);
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

test.describe('a filed clip', () => {
  test.use({ permissions: ['clipboard-read', 'clipboard-write'] });

  test('refuses every edit that would touch it and leaves the text as it was', async ({ page }) => {
    await openDay(page, { text: TEXT, filed: FILED });
    await page.evaluate(() => navigator.clipboard.writeText('pasted'));
    const attempts: [string, number, number, string][] = [
      ['a letter inside', INSIDE, INSIDE, 'x'],
      ['a capital inside', INSIDE, INSIDE, 'Shift+B'],
      ['a space inside', INSIDE, INSIDE, 'Space'],
      ['a digit right after its last character', CLIP_END, CLIP_END, '7'],
      ['a letter right before its slash', SLASH, SLASH, 'q'],
      ['Backspace inside', INSIDE, INSIDE, 'Backspace'],
      ['Backspace just after its slash', SLASH + 1, SLASH + 1, 'Backspace'],
      ['Delete inside', INSIDE, INSIDE, 'Delete'],
      ['Delete at the end of its last line', CLIP_END, CLIP_END, 'Delete'],
      ['Delete right before its slash', SLASH, SLASH, 'Delete'],
      ['Enter inside', INSIDE, INSIDE, 'Enter'],
      ['Ctrl+Enter inside', INSIDE, INSIDE, 'Control+Enter'],
      ['Alt+Enter inside', INSIDE, INSIDE, 'Alt+Enter'],
      ['cut of a selection reaching into it', 3, 9, 'ControlOrMeta+X'],
      ['paste inside', INSIDE, INSIDE, 'ControlOrMeta+V'],
      ['paste over a selection reaching into it', CLIP_END - 1, CLIP_END + 3, 'ControlOrMeta+V'],
      ['typing over a selection reaching into it', 0, SLASH + 2, 'z'],
    ];
    for (const [name, start, end, key] of attempts) {
      await select(page, start, end);
      await page.keyboard.press(key);
      expect.soft(await text(page), name).toBe(TEXT);
    }
  });

  test('lets Shift+Enter leave it and the text around it be edited', async ({ page }) => {
    await openDay(page, { text: TEXT, filed: FILED });
    await select(page, INSIDE);
    await page.keyboard.press('Shift+Enter');
    expect(await marked(page)).toBe('before\n/idea buy a lamp\n|after');
    await page.keyboard.type('x');
    await select(page, 0);
    await page.keyboard.type('y');
    expect(await text(page)).toBe('ybefore\n/idea buy a lamp\nxafter');
  });

  test('takes Backspace right before its slash only while the clip stays whole', async ({
    page,
  }) => {
    await openDay(page, { text: 'x\n\n/idea a\n', filed: [filedKey('idea', 'a')] });
    await select(page, 3);
    await page.keyboard.press('Backspace');
    expect(await marked(page)).toBe('x\n|/idea a\n');
    // Joining the token's line to the line above would break the clip: the text is restored.
    await page.keyboard.press('Backspace');
    expect(await marked(page)).toBe('x\n|/idea a\n');
  });

  test('on the line after it, a letter may be typed at the start but not a space', async ({
    page,
  }) => {
    await openDay(page, { text: TEXT, filed: FILED });
    await select(page, CLIP_END + 1);
    await page.keyboard.press('Space');
    expect(await marked(page)).toBe('before\n/idea buy a lamp\n|after');
    await page.keyboard.type('k');
    expect(await marked(page)).toBe('before\n/idea buy a lamp\nk|after');
  });

  test('shows no menu for a slash inside it', async ({ page }) => {
    await openDay(page, {
      text: '/idea see /wo\n',
      filed: [filedKey('idea', 'see /wo')],
    });
    await select(page, 13);
    await expect(page.locator('.highlight .pending')).toHaveCount(0);
    await expect(page.locator('.slash-menu')).toHaveCount(0);
  });
});

test.describe('editing a filed clip', () => {
  test('a double click opens it for editing; a click elsewhere locks it again', async ({
    page,
  }) => {
    const face = await openDay(page, { text: TEXT, filed: FILED });
    await expect(face).toHaveAccessibleName('Journal');
    const lamp = await pointAt(page, 19);
    await page.mouse.dblclick(lamp.x, lamp.y);
    await expect(face).toHaveAccessibleName('Journal (clip in editing)');
    await expect(page.locator('.highlight .clip.editing')).toHaveText('buy a lamp');
    await expect(page.locator('.clip-editing-note')).toHaveText('(in Editing)');

    await select(page, CLIP_END);
    await page.keyboard.type(' now');
    expect(await text(page)).toBe('before\n/idea buy a lamp now\nafter');
    await expect(page.locator('.highlight .clip.editing')).toHaveText('buy a lamp now');
    // The note takes no room: the text after it stays where the surface has it.
    const after = await charBox(page, CLIP_END + 5);
    const before = await charBox(page, 0);
    expect(after.left).toBeCloseTo(before.left, 0);

    const start = await pointAt(page, 2);
    await page.mouse.click(start.x, start.y);
    await expect(face).toHaveAccessibleName('Journal');
    await expect(page.locator('.clip-editing-note')).toHaveCount(0);
    await select(page, INSIDE);
    await page.keyboard.type('x');
    expect(await text(page)).toBe('before\n/idea buy a lamp now\nafter');
  });

  test('of two identical clips filed once, only the first is locked', async ({ page }) => {
    await openDay(page, {
      text: '/idea same\n\n/idea same\n',
      filed: [filedKey('idea', 'same')],
    });
    await expect(page.locator('.highlight [data-locked-clip]')).toHaveCount(2);
    await expect(page.locator('.highlight [data-locked-clip="0"]')).toHaveCount(2);
    await select(page, 22);
    await page.keyboard.type('r');
    await select(page, 10);
    await page.keyboard.type('r');
    expect(await text(page)).toBe('/idea same\n\n/idea samer\n');
  });

  test('after text typed far before it, the clip is still found under the pointer', async ({
    page,
  }) => {
    // Enough lines before the clip that the layer draws them in blocks of their own.
    const lines = Array.from({ length: 90 }, (_, i) => `plain line ${i} of the day's writing`);
    const text = `${lines.join('\n')}\n${TEXT}`;
    const slash = text.indexOf('/idea');
    await openDay(page, { text, filed: FILED });
    await expect(page.locator('.highlight .layer-block')).not.toHaveCount(1);
    await select(page, 0);
    await page.keyboard.type('more ');
    await page
      .locator('.editor-face')
      .evaluate((face) => face.scrollTo({ top: face.scrollHeight }));
    await frames(page);
    const lamp = await pointAt(page, slash + 5 + 10);
    await page.mouse.move(lamp.x, lamp.y);
    await expect(page.getByRole('tooltip')).toBeVisible();
    await expect(page.locator(`.highlight [data-locked-clip="${slash + 5}"]`)).toHaveCount(2);
    await page.mouse.dblclick(lamp.x, lamp.y);
    await expect(page.locator('.editor-face')).toHaveAccessibleName('Journal (clip in editing)');
  });

  test('hovering a locked clip shows the tooltip right of the pointer, just below the clip', async ({
    page,
  }) => {
    await openDay(page, { text: TEXT, filed: FILED });
    const editor = page.locator('.editor');
    const tip = page.getByRole('tooltip');
    const lamp = await pointAt(page, 19);
    await page.mouse.move(lamp.x, lamp.y);
    await expect(tip).toHaveText('double click to edit.');
    await expect(editor).toHaveClass(/\bis-clip-locked\b/);
    const box = (await tip.boundingBox())!;
    // Below the clip's line, so its words stay in sight.
    const line = await page
      .locator(`.highlight [data-locked-clip]`)
      .evaluateAll((runs) =>
        Math.max(...runs.flatMap((r) => [...r.getClientRects()].map((c) => c.bottom))),
      );
    expect(box.y).toBeCloseTo(line + 4, 0);
    expect(box.x).toBeCloseTo(lamp.x + 10, 0);

    const plain = await pointAt(page, 2);
    await page.mouse.move(plain.x, plain.y);
    await expect(tip).toHaveCount(0);
    await expect(editor).not.toHaveClass(/\bis-clip-locked\b/);

    await page.mouse.dblclick(lamp.x, lamp.y);
    await page.mouse.move(lamp.x + 3, lamp.y);
    await expect(tip).toHaveCount(0);
  });
});

test.describe('a clip typed above the last line break of the day', () => {
  /** The journal the page keeps in local storage. */
  const stored = (page: Page) =>
    page.evaluate(
      () =>
        JSON.parse(localStorage.getItem('dovrel.v2')!) as {
          notebooks: Record<string, string>;
          filed: string[];
        },
    );

  test('takes every key while it is typed, and is locked once the caret leaves it', async ({
    page,
  }) => {
    const face = await openDay(page, { text: 'hello\n\n' });
    await select(page, 6);
    await page.keyboard.type('/idea fixed the sink', { delay: 20 });
    expect(await marked(page)).toBe('hello\n/idea fixed the sink|\n');
    // A line feed follows it, so it is filed: its entry follows the text as it is typed.
    await expect
      .poll(async () => (await stored(page)).notebooks.idea)
      .toBe('2025-03-14 — fixed the sink\n\n');
    expect((await stored(page)).filed).toEqual([filedKey('idea', 'fixed the sink')]);
    await expect(face).toHaveAccessibleName('Journal (clip in editing)');

    await select(page, 2);
    await expect(face).toHaveAccessibleName('Journal');
    await select(page, 12);
    await page.keyboard.type('x');
    expect(await marked(page)).toBe('hello\n/idea |fixed the sink\n');
  });
});
