import { expect, test } from '@playwright/test';
import { charBox, marked, openAt, select } from './editorSupport';

/**
 * The marked text with the alignment blanks before the caret shown as "<pad>": their number
 * depends on the writing font, which the first scenario measures on its own.
 */
async function shape(page: Parameters<typeof marked>[0]): Promise<string> {
  return (await marked(page)).replace(/\n {2,}\|/, '\n<pad>|');
}

test.describe('Enter and Shift+Enter', () => {
  test('Enter at the end of a clip line puts the caret under the content, and the clip goes on', async ({
    page,
  }) => {
    await openAt(page, 'first line\n/idea buy a lamp|');
    await page.keyboard.press('Enter');
    expect(await shape(page)).toBe('first line\n/idea buy a lamp\n<pad>|');
    await page.keyboard.type('x');
    const text = await marked(page);
    const caret = text.indexOf('|');
    const typed = await charBox(page, caret - 1);
    const content = await charBox(page, text.indexOf('buy'));
    const space = await charBox(page, caret - 2);
    // Spaces fill the width of the slash, keyword and blank as far as whole spaces go: the caret
    // stands under the content or less than one space before it.
    expect(typed.left).toBeLessThanOrEqual(content.left + 0.5);
    expect(typed.left + space.width).toBeGreaterThan(content.left - 0.5);
    expect(typed.top).toBeGreaterThan(content.top);
    await expect(page.locator('.highlight .clip')).toHaveText(/^buy a lamp\n +x$/);
  });

  const cases: [string, string, string, string][] = [
    [
      'Enter right before the slash opens a line after the first line',
      'Enter',
      'x\n|/idea buy\n  more',
      'x\n/idea buy\n<pad>|\n  more',
    ],
    [
      'Enter with a selection from the token into the content replaces from the content on',
      'Enter',
      '[/idea bu]y',
      '/idea \n<pad>|y',
    ],
    [
      'Enter with the caret in the keyword picks it from the menu',
      'Enter',
      '/wo|\nx',
      '/work-log |\nx',
    ],
    [
      'Enter at the start of a continuation line goes after its indentation',
      'Enter',
      '/idea a\n|  b',
      '/idea a\n  \n<pad>|b',
    ],
    ['Enter outside clips is a plain line feed', 'Enter', 'plain| text', 'plain\n| text'],
    [
      'Shift+Enter at the end of the text finishes the clip',
      'Shift+Enter',
      '/idea buy|',
      '/idea buy\n\n|',
    ],
    [
      'Shift+Enter before more text moves to the next line',
      'Shift+Enter',
      '/idea b|uy\n  more\nafter',
      '/idea buy\n  more\n|after',
    ],
    [
      'Shift+Enter outside clips is a plain line feed',
      'Shift+Enter',
      'plain| text',
      'plain\n| text',
    ],
    ['Ctrl+Enter inside a clip continues it', 'Control+Enter', '/idea buy|', '/idea buy\n<pad>|'],
    [
      'Ctrl+Enter outside clips replaces the selection by a line feed',
      'Control+Enter',
      'pl[ain te]xt',
      'pl\n|xt',
    ],
    ['Alt+Enter inside a clip is a plain line feed', 'Alt+Enter', '/idea buy|', '/idea buy\n|'],
  ];
  for (const [name, key, before, after] of cases) {
    test(name, async ({ page }) => {
      const caret = before.indexOf('|');
      if (caret !== -1) {
        await openAt(page, before);
      } else {
        const start = before.indexOf('[');
        const end = before.indexOf(']') - 1;
        await openAt(page, before.replace('[', '').replace(']', '') + '|');
        await select(page, start, end);
      }
      await page.keyboard.press(key);
      expect(await shape(page)).toBe(after);
    });
  }
});

test('the clip keys can be undone like typing', async ({ page }) => {
  await openAt(page, 'x\n/idea buy|');
  await page.keyboard.press('Enter');
  await page.keyboard.type('more');
  expect(await marked(page)).toMatch(/^x\n\/idea buy\n +more\|$/);
  // The engine decides how much typing one undo step takes back; the line feed is among them.
  for (let step = 0; step < 6 && (await marked(page)) !== 'x\n/idea buy|'; step++) {
    await page.keyboard.press('ControlOrMeta+Z');
  }
  expect(await marked(page)).toBe('x\n/idea buy|');
  await expect(page.locator('.highlight .clip')).toHaveText('buy');
});

test.describe('paste into a clip', () => {
  test.use({ permissions: ['clipboard-read', 'clipboard-write'] });

  test('three lines with CR LF stay in the clip, lined up under its content', async ({ page }) => {
    await openAt(page, '/idea first|\nafter');
    await page.evaluate(() => navigator.clipboard.writeText(' one\r\ntwo\r\nthree'));
    await page.keyboard.press('ControlOrMeta+V');
    const text = await marked(page);
    expect(text).toMatch(/^\/idea first one\n( +)two\n\1three\|\nafter$/);
    const pad = /\n( +)two/.exec(text)![1]!;
    expect(pad.length).toBeGreaterThan(1);
    await expect(page.locator('.highlight .clip')).toHaveText(/^first one\n +two\n +three$/);
  });

  test('outside clips the ordinary paste takes place, with line ends made line feeds', async ({
    page,
  }) => {
    await openAt(page, 'a|');
    await page.evaluate(() => navigator.clipboard.writeText('b\r\nc'));
    await page.keyboard.press('ControlOrMeta+V');
    expect(await marked(page)).toBe('ab\nc|');
  });
});

test.describe('input method composition', () => {
  async function compose(page: Parameters<typeof marked>[0], phase: 'start' | 'end') {
    await page
      .locator('.editor-face')
      .evaluate(
        (face, type) => face.dispatchEvent(new CompositionEvent(type, { bubbles: true })),
        `composition${phase}`,
      );
  }

  test('leaves Enter in a clip to the input method while it composes', async ({ page }) => {
    const text = '/idea one\n\n/work-log two';
    await openAt(page, text.replace('one', 'one|'));
    await compose(page, 'start');
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe('/idea one\n|\n\n/work-log two');
    await compose(page, 'end');
    await select(page, text.length + 1);
    await page.keyboard.press('Enter');
    expect(await shape(page)).toBe('/idea one\n\n\n/work-log two\n<pad>|');
  });

  test('leaves the menu keys to the input method while it composes', async ({ page }) => {
    await openAt(page, 'x /|', { keywords: ['idea', 'work-log'] });
    await expect(page.locator('.slash-menu')).toBeVisible();
    await compose(page, 'start');
    await page.keyboard.press('ArrowDown');
    await expect(page.getByRole('option', { selected: true })).toHaveText(/^\/idea/);
    await page.keyboard.press('Escape');
    expect(await marked(page)).toBe('x /|');
    await compose(page, 'end');
    await page.keyboard.press('Escape');
    expect(await marked(page)).toBe('x |');
  });
});
