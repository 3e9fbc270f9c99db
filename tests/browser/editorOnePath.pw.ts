import { expect, test, type Page } from '@playwright/test';
import {
  charBox,
  DAY,
  filedKey,
  frames,
  marked,
  openDay,
  recordTips,
  select,
  tipsSeen,
} from './editorSupport';

const UNDO = 'ControlOrMeta+Z';
const REDO = 'ControlOrMeta+Shift+Z';

interface Stored {
  readonly day: string | undefined;
  readonly notebooks: Record<string, string>;
  readonly filed: string[];
}

/** The journal as the store keeps it in local storage. */
async function stored(page: Page): Promise<Stored> {
  return page.evaluate((day) => {
    const state = JSON.parse(localStorage.getItem('dovrel.v2') ?? '{}') as {
      journals?: Record<string, string>;
      notebooks?: Record<string, string>;
      filed?: string[];
    };
    return {
      day: state.journals?.[day],
      notebooks: state.notebooks ?? {},
      filed: state.filed ?? [],
    };
  }, DAY);
}

async function surfaceText(page: Page): Promise<string> {
  return page.locator('.editor-face').inputValue();
}

/** The centre of the character at an index, in viewport pixels. */
async function pointAt(page: Page, index: number): Promise<{ x: number; y: number }> {
  const box = await charBox(page, index);
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

const ENTRY = '2025-03-14 — buy a lamp\n\n';

test.describe('a refused edit', () => {
  const TEXT = 'before\n/idea one\nmid\n/idea buy a lamp\nafter';
  const FILED = [filedKey('idea', 'one'), filedKey('idea', 'buy a lamp')];
  const cases: { name: string; from: number; to: number; key: string; editFirst?: boolean }[] = [
    {
      name: 'Ctrl+Enter over a selection across a filed clip',
      from: 2,
      to: TEXT.length - 2,
      key: 'Control+Enter',
    },
    {
      name: 'Enter from the clip in editing past a later filed clip',
      from: TEXT.indexOf('one') + 1,
      to: TEXT.length - 2,
      key: 'Enter',
      editFirst: true,
    },
    { name: 'Tab over a selection across a filed clip', from: 2, to: TEXT.length - 2, key: 'Tab' },
    { name: 'a letter over the whole day', from: 0, to: TEXT.length, key: 'x' },
    { name: 'Delete of the whole day', from: 0, to: TEXT.length, key: 'Delete' },
  ];
  for (const { name, from, to, key, editFirst } of cases) {
    test(`${name} reaches neither the surface nor the store, and says why`, async ({ page }) => {
      await openDay(page, { text: TEXT, filed: FILED });
      if (editFirst) {
        const one = await pointAt(page, TEXT.indexOf('one') + 1);
        await page.mouse.dblclick(one.x, one.y);
        await expect(page.locator('.highlight .clip.editing')).toHaveText('one');
      }
      await recordTips(page);
      await select(page, from, to);
      await page.keyboard.press(key);
      await frames(page);
      expect(await surfaceText(page)).toBe(TEXT);
      await expect
        .poll(async () => (await tipsSeen(page)).map((tip) => tip.text))
        .toContain('Filed clips are protected. Double-click one to edit it.');
      // Given time to write, the store still holds the day as it was.
      await page.waitForTimeout(400);
      expect((await stored(page)).day).toBe(TEXT);
    });
  }
});

test.describe('removing a filed clip', () => {
  /** Types and files the clip, then opens it for editing with the caret at its end. */
  async function fileAndEdit(page: Page): Promise<void> {
    await openDay(page, { text: 'first line\n' });
    await page.keyboard.type('/idea buy a lamp');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('later');
    await expect.poll(async () => (await stored(page)).notebooks.idea).toBe(ENTRY);
    const lamp = await pointAt(page, 'first line\n/idea buy a la'.length);
    await page.mouse.dblclick(lamp.x, lamp.y);
    await expect(page.locator('.highlight .clip.editing')).toHaveText('buy a lamp');
    await select(page, 'first line\n/idea buy a lamp'.length);
  }

  const ways: { name: string; remove: (page: Page) => Promise<void> }[] = [
    {
      name: 'at once',
      remove: async (page) => {
        await select(page, 'first line\n'.length, 'first line\n/idea buy a lamp'.length);
        await page.keyboard.press('Delete');
      },
    },
    {
      name: 'key by key',
      remove: async (page) => {
        for (let i = 0; i < '/idea buy a lamp'.length; i++) await page.keyboard.press('Backspace');
      },
    },
  ];
  for (const { name, remove } of ways) {
    test(`${name} leaves its entry whole, and undo gives back exactly one entry`, async ({
      page,
    }) => {
      await fileAndEdit(page);
      await remove(page);
      expect(await surfaceText(page)).toBe('first line\n\n\nlater');
      await expect.poll(async () => (await stored(page)).day).toBe('first line\n\n\nlater');
      expect((await stored(page)).notebooks.idea).toBe(ENTRY);
      expect((await stored(page)).filed).toEqual([filedKey('idea', 'buy a lamp')]);
      for (let i = 0; i < 40 && !(await surfaceText(page)).includes('/idea buy a lamp'); i++) {
        await page.keyboard.press(UNDO);
      }
      expect(await surfaceText(page)).toBe('first line\n/idea buy a lamp\n\nlater');
      await expect
        .poll(async () => (await stored(page)).day)
        .toBe('first line\n/idea buy a lamp\n\nlater');
      expect((await stored(page)).notebooks.idea).toBe(ENTRY);
      expect((await stored(page)).filed).toEqual([filedKey('idea', 'buy a lamp')]);
    });
  }

  test('editing its words still updates its entry', async ({ page }) => {
    await fileAndEdit(page);
    await page.keyboard.press('Backspace');
    await page.keyboard.type('ps');
    await expect
      .poll(async () => (await stored(page)).notebooks.idea)
      .toBe('2025-03-14 — buy a lamps\n\n');
  });
});

test.describe('undo across a filing', () => {
  test('takes the filing back, goes on through the typing, and redo files again', async ({
    page,
  }) => {
    await openDay(page, { keywords: ['run'] });
    await page.keyboard.type('/run 5 km in the snow');
    await page.keyboard.press('Shift+Enter');
    const entry = '2025-03-14 — 5 km in the snow\n\n';
    await expect.poll(async () => (await stored(page)).notebooks.run).toBe(entry);

    expect(await (page.keyboard.press(UNDO), marked(page))).toBe('/run 5 km in the snow|');
    await expect.poll(async () => (await stored(page)).filed).toEqual([]);
    expect((await stored(page)).notebooks.run ?? '').toBe('');
    // The clip is open again: its words take keys, and undo goes on through them.
    await page.keyboard.press(UNDO);
    expect(await marked(page)).toBe('/run 5 km in the |');
    for (let i = 0; i < 10; i++) await page.keyboard.press(UNDO);
    expect(await marked(page)).toBe('|');

    for (let i = 0; i < 12; i++) await page.keyboard.press(REDO);
    expect(await marked(page)).toBe('/run 5 km in the snow\n\n|');
    await expect.poll(async () => (await stored(page)).notebooks.run).toBe(entry);
    expect((await stored(page)).filed).toEqual([filedKey('run', '5 km in the snow')]);
  });

  test('clips filed before the day was opened stay protected', async ({ page }) => {
    const text = '/idea buy a lamp\n\n';
    await openDay(page, { text, filed: [filedKey('idea', 'buy a lamp')] });
    await page.keyboard.type('x');
    await page.keyboard.press(UNDO);
    await page.keyboard.press(UNDO);
    expect(await surfaceText(page)).toBe(text);
    expect((await stored(page)).filed).toEqual([filedKey('idea', 'buy a lamp')]);
  });
});

test.describe('Tab', () => {
  test('types a tab; after Escape it moves the focus on; in the menu it picks', async ({
    page,
  }) => {
    const face = await openDay(page);
    await page.keyboard.type('a');
    await page.keyboard.press('Tab');
    await page.keyboard.type('b');
    expect(await marked(page)).toBe('a\tb|');
    await expect(face).toBeFocused();
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    await expect(face).not.toBeFocused();
    await face.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.type('/i');
    await page.keyboard.press('Tab');
    expect(await marked(page)).toBe('a\tb\n/idea |');
  });
});

test.describe('the caret', () => {
  const LONG = Array.from({ length: 80 }, (_, i) => `line ${i + 1}`).join('\n');

  test('a day opens with the caret at the end of its text, in view', async ({ page }) => {
    const face = await openDay(page, { text: LONG });
    await frames(page);
    expect(await face.evaluate((f: HTMLTextAreaElement) => f.selectionStart)).toBe(LONG.length);
    const last = await charBox(page, LONG.length - 1);
    const box = (await face.boundingBox())!;
    expect(last.bottom).toBeLessThanOrEqual(box.y + box.height);
    expect(last.top).toBeGreaterThanOrEqual(box.y);
    await page.keyboard.type('!');
    expect((await surfaceText(page)).endsWith('line 80!')).toBe(true);
  });

  test('the line being typed stays clear of the bottom edge', async ({ page }) => {
    const face = await openDay(page, { text: LONG });
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Enter');
      await page.keyboard.type(`new ${i}`);
    }
    await frames(page);
    const value = await surfaceText(page);
    const caretLine = await charBox(page, value.length - 1);
    const box = (await face.boundingBox())!;
    const lineHeight = await face.evaluate((f) => parseFloat(getComputedStyle(f).lineHeight));
    expect(caretLine.bottom).toBeLessThanOrEqual(box.y + box.height - 2 * lineHeight);
  });
});

test.describe('renaming a keyword', () => {
  test('keeps the continuation lines of its clips under their content', async ({ page }) => {
    await openDay(page, { keywords: ['work'] });
    await page.keyboard.type('/work buy milk');
    await page.keyboard.press('Enter');
    await page.keyboard.type('and eggs');
    const lined = async (): Promise<number> => {
      const value = await surfaceText(page);
      const content = await charBox(page, value.indexOf('buy'));
      const continued = await charBox(page, value.indexOf('and'));
      return continued.left - content.left;
    };
    expect(Math.abs(await lined())).toBeLessThan(6);
    if (!(await page.locator('aside.rail').isVisible())) {
      await page.getByRole('button', { name: 'Show sidebar' }).click();
    }
    await page.locator('aside.rail').getByRole('button', { name: '/work' }).click();
    await page.getByLabel('Edit keyword').fill('job');
    await page.getByLabel('Edit keyword').press('Enter');
    await expect(page.locator('.highlight .token')).toHaveText('/job');
    expect(await surfaceText(page)).toMatch(/^\/job buy milk\n +and eggs$/);
    expect(Math.abs(await lined())).toBeLessThan(6);
    await expect.poll(async () => (await stored(page)).day).toBe(await surfaceText(page));
  });
});
