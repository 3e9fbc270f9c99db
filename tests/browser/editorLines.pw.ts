import { expect, test, type Page } from '@playwright/test';
import {
  charBox,
  filedKey,
  marked,
  openAt,
  openDay,
  recordTips,
  select,
  tipsSeen,
} from './editorSupport';

/** The day's text as the store keeps it in local storage, once written. */
async function stored(page: Page): Promise<{ day?: string; filed: string[] }> {
  return page.evaluate(() => {
    const state = JSON.parse(localStorage.getItem('dovrel.v2') ?? '{}') as {
      journals?: Record<string, string>;
      filed?: string[];
    };
    return { day: state.journals?.['2025-03-14'], filed: state.filed ?? [] };
  });
}

test.describe('no dead end at a filed clip', () => {
  const TEXT = 'morning\n/idea buy a lamp';
  const FILED = [filedKey('idea', 'buy a lamp')];

  test('Enter at the very end of a filed clip leaves it, and the clip stays as filed', async ({
    page,
  }) => {
    await openAt(page, `${TEXT}|`, { filed: FILED });
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe(`${TEXT}\n\n|`);
    await page.keyboard.type('after');
    expect(await marked(page)).toBe(`${TEXT}\n\nafter|`);
    await expect.poll(async () => (await stored(page)).day).toBe(`${TEXT}\n\nafter`);
    expect((await stored(page)).filed).toEqual(FILED);
    await expect(page.locator('.highlight .clip')).toHaveText('buy a lamp');
  });

  test('Enter at the end of a filed clip followed by more text goes to the next line', async ({
    page,
  }) => {
    await openAt(page, `${TEXT}|\nlater`, { filed: FILED });
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe(`${TEXT}\n|later`);
  });

  test('a refused edit shows why at the caret, for a moment', async ({ page }) => {
    await openAt(page, `${TEXT}|`, { filed: FILED });
    const tip = page.locator('.clip-tip');
    await recordTips(page);
    for (const key of ['x', 'Backspace', 'Delete']) {
      await select(page, TEXT.length);
      const before = (await tipsSeen(page)).length;
      await page.keyboard.press(key);
      expect(await marked(page), key).toBe(`${TEXT}|`);
      // Shown since the key, or still showing from the key before.
      await expect
        .poll(async () => (await tipsSeen(page)).length > before || (await tip.count()) > 0, key)
        .toBe(true);
    }
    const seen = await tipsSeen(page);
    expect(new Set(seen.map(({ text, role }) => `${text} (${role})`))).toEqual(
      new Set(['double click to edit. (tooltip)']),
    );
    // It stands just under the caret's line, near the caret.
    const last = await charBox(page, TEXT.length - 1);
    const box = seen.at(-1)!;
    expect(box.y).toBeGreaterThanOrEqual(last.bottom);
    expect(box.y).toBeLessThan(last.bottom + 20);
    expect(Math.abs(box.x - last.right)).toBeLessThan(20);
    await expect(tip).toHaveCount(0, { timeout: 5000 });
  });

  test('over a filed clip of several lines, the tip stands beside the clip, never over its words', async ({
    page,
  }) => {
    const text = 'morning\n/idea buy a lamp\n  with a linen shade\n  for the desk\n\nlater';
    await openAt(page, `${text}|`, {
      filed: [filedKey('idea', 'buy a lamp\nwith a linen shade\nfor the desk')],
    });
    const first = await charBox(page, text.indexOf('buy'));
    const last = await charBox(page, text.indexOf('desk'));
    // The pointer on the first line of the clip, where the old tip fell over the second.
    await page.mouse.move(first.x + 20, first.y + first.height / 2);
    const tip = page.locator('.clip-tip');
    await expect(tip).toHaveText('double click to edit.');
    const box = (await tip.boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(last.bottom);
    await page.mouse.move(last.x + 5, last.y + last.height / 2);
    await expect
      .poll(async () => (await tip.boundingBox())?.y ?? 0)
      .toBeGreaterThanOrEqual(last.bottom);
  });

  test('nothing is said for an edit that is not refused', async ({ page }) => {
    await openAt(page, `${TEXT}\n\n|`, { filed: FILED });
    await page.keyboard.type('fine');
    await expect(page.locator('.clip-tip')).toHaveCount(0);
  });
});

test.describe('Enter on a continuation line of only blanks', () => {
  const cases: [string, string, string][] = [
    [
      'at the end of the day leaves the clip, which is then filed',
      '/idea buy\n      |',
      '/idea buy\n|',
    ],
    ['in the middle of a clip ends it there', '/idea buy\n   |\n   more', '/idea buy\n|\n   more'],
    ['with the caret before the blanks', '/idea buy\n|   ', '/idea buy\n|'],
    ['with a tab among the blanks', '/idea buy\n \t |', '/idea buy\n|'],
  ];
  for (const [name, before, after] of cases) {
    test(name, async ({ page }) => {
      await openAt(page, before);
      await page.keyboard.press('Enter');
      expect(await marked(page)).toBe(after);
    });
  }

  test('Enter, Enter in a clip and then writing keeps the writing out of the clip', async ({
    page,
  }) => {
    await openAt(page, '/idea buy a lamp|');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('private words');
    expect(await marked(page)).toBe('/idea buy a lamp\nprivate words|');
    await expect(page.locator('.highlight .clip')).toHaveText('buy a lamp');
    await expect
      .poll(async () => (await stored(page)).filed)
      .toEqual([filedKey('idea', 'buy a lamp')]);
  });

  test('Ctrl+Enter there still adds a line to the clip', async ({ page }) => {
    await openAt(page, '/idea buy\n   |');
    await page.keyboard.press('Control+Enter');
    expect(await marked(page)).toMatch(/^\/idea buy\n {3}\n +\|$/);
  });
});

test.describe('alignment after a tab', () => {
  const lines: [string, string][] = [
    ['a tab after the keyword', '/idea\tbuy a lamp'],
    ['a tab before the slash', '\t/idea buy a lamp'],
    ['tabs on both sides', '\t/idea\t\tbuy a lamp'],
  ];
  for (const width of [1100, 800]) {
    for (const [name, line] of lines) {
      test(`${name}: the caret stands under the content (window ${width} px wide)`, async ({
        page,
      }) => {
        await page.setViewportSize({ width, height: 760 });
        await openAt(page, `first\n${line}|`);
        await page.keyboard.press('Enter');
        await page.keyboard.type('x');
        const text = await marked(page);
        const typed = await charBox(page, text.indexOf('|') - 1);
        const content = await charBox(page, text.indexOf('buy'));
        const space = await charBox(page, text.indexOf('|') - 2);
        expect(typed.top).toBeGreaterThan(content.top);
        expect(typed.left).toBeLessThanOrEqual(content.left + 0.5);
        expect(typed.left + space.width).toBeGreaterThan(content.left - 0.5);
      });
    }
  }
});

test.describe('the keyword menu near the bottom of the window', () => {
  const FILLER = Array.from({ length: 60 }, (_, i) => `line ${i + 1}`).join('\n');

  for (const height of [760, 520]) {
    test(`opens above the slash line when it does not fit below (window ${height} px high)`, async ({
      page,
    }) => {
      await page.setViewportSize({ width: 1100, height });
      // The line being typed keeps three lines clear of the bottom edge, so the menu needs a
      // list longer than that room to open above.
      const keywords = [
        'idea',
        'work-log',
        'reading',
        'books',
        'garden',
        'music',
        'travel',
        'dreams',
      ];
      await openAt(page, `${FILLER}\n|`, { keywords });
      await page.keyboard.type('/');
      const menu = page.getByRole('listbox', { name: 'Files' });
      await expect(menu).toBeVisible();
      // The slash's line comes into view as it is typed, which the engine may finish a frame later.
      await expect
        .poll(async () => (await charBox(page, FILLER.length + 1)).bottom)
        .toBeLessThanOrEqual(height);
      const slash = await charBox(page, FILLER.length + 1);
      // Wholly above the slash's line and inside the window.
      await expect
        .poll(async () => {
          const box = (await menu.boundingBox())!;
          return box.y + box.height;
        })
        .toBeLessThanOrEqual(slash.top);
      expect((await menu.boundingBox())!.y).toBeGreaterThanOrEqual(0);
      await page.keyboard.type('wo');
      // A shorter list may fit under the line again; it never covers the line, and stays by it.
      const narrowed = (await menu.boundingBox())!;
      const above = narrowed.y + narrowed.height <= slash.top;
      if (above) expect(narrowed.y + narrowed.height).toBeGreaterThan(slash.top - 20);
      else expect(narrowed.y).toBeGreaterThanOrEqual(slash.bottom);
    });
  }

  test('still opens below the slash line where it fits', async ({ page }) => {
    await openDay(page, { text: '' });
    await page.keyboard.type('/');
    const slash = await charBox(page, 0);
    const box = (await page.getByRole('listbox', { name: 'Files' }).boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(slash.bottom);
  });
});
