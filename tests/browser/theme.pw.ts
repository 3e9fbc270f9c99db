import { expect, test, type Locator, type Page } from '@playwright/test';
import { charBox, filedKey, openDay } from './editorSupport';
import { TODAY, openJournal, railEntry } from './shellSupport';

/** A journal with days in many months, so the sidebar's opened tree is far taller than the window. */
function longJournal() {
  const journals: Record<string, string> = { [TODAY]: 'today' };
  for (let month = 1; month <= 12; month += 1) {
    for (const day of [3, 9, 17, 25]) {
      journals[`2024-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`] = 'a day';
    }
  }
  return { keywords: ['idea'], journals, notebooks: { idea: '2025-03-10 — a lamp\n\n' } };
}

/** How far the window's own document can scroll, across and down. */
async function documentOverflow(page: Page) {
  return page.evaluate(() => {
    const root = document.scrollingElement!;
    return [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight];
  });
}

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (found === null) throw new Error('not laid out');
  return found;
}

test.describe('the theme', () => {
  test('the window itself never scrolls, whatever the sidebar holds, open or closed', async ({
    page,
  }) => {
    for (const width of [1100, 800]) {
      await page.setViewportSize({ width, height: 600 });
      await openJournal(page, longJournal());
      const toggle = page.getByRole('button', { name: /sidebar$/ });
      if ((await toggle.getAttribute('aria-label')) === 'Show sidebar') await toggle.click();
      // Every group open: a year's months are drawn once it opens, so open level by level.
      await page.evaluate(async () => {
        for (let level = 0; level < 4; level++) {
          for (const group of document.querySelectorAll('.journal-tree details:not([open])')) {
            (group as HTMLDetailsElement).open = true;
          }
          await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
        }
      });
      await expect(page.locator('.journal-tree details:not([open])')).toHaveCount(0);
      expect(await documentOverflow(page), `open at ${width}`).toEqual([0, 0]);
      // A click in the page closes the sidebar at any width (the drawer covers the toggle).
      await page.mouse.click(width - 80, 300);
      await expect(page.getByRole('button', { name: 'Show sidebar' })).toBeVisible();
      expect(await documentOverflow(page), `closed at ${width}`).toEqual([0, 0]);
      await page.getByRole('button', { name: 'Show sidebar' }).click();
      await railEntry(page, 'idea').click();
      expect(await documentOverflow(page), `a notebook at ${width}`).toEqual([0, 0]);
    }
  });

  test('focus rings and selected text take the theme colours, on paper and in the sidebar', async ({
    page,
  }) => {
    await openJournal(page, { journals: { [TODAY]: 'words' } });
    const previous = page.getByRole('button', { name: 'Previous day' });
    await previous.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await expect(previous).toBeFocused();
    const ring = (locator: Locator) =>
      locator.evaluate((element) => {
        const style = getComputedStyle(element);
        return [style.outlineStyle, style.outlineColor];
      });
    expect(await ring(previous)).toEqual(['solid', 'rgb(28, 99, 91)']);
    const add = page.locator('#new-keyword');
    await add.focus();
    expect(await ring(add)).toEqual(['solid', 'rgb(39, 140, 128)']);

    const selection = (selector: string) =>
      page
        .locator(selector)
        .first()
        .evaluate((element) => getComputedStyle(element, '::selection').backgroundColor);
    expect(await selection('.hint')).toBe('rgba(31, 111, 102, 0.25)');
    expect(await selection('.rail-empty')).toBe('rgba(39, 140, 128, 0.4)');
  });

  test('the masthead switches keep their places when their labels change', async ({ page }) => {
    await openJournal(page, longJournal());
    await railEntry(page, 'idea').click();
    const places = async () =>
      Promise.all(
        [
          page.getByRole('searchbox', { name: 'Search this notebook' }),
          page.getByRole('button', { name: /log dates$/ }),
          page.getByRole('button', { name: /^(Activate editing|Lock)$/ }),
        ].map(box),
      );
    const before = await places();
    await page.getByRole('button', { name: 'Activate editing' }).click();
    await expect(page.getByRole('button', { name: 'Lock' })).toBeVisible();
    expect(await places()).toEqual(before);
    await page.getByRole('button', { name: 'Hide log dates' }).click();
    await expect(page.getByRole('button', { name: 'Show log dates' })).toBeVisible();
    expect(await places()).toEqual(before);
  });

  test('the editing note stands on the line of the text it follows, lowered by 0.15em', async ({
    page,
  }) => {
    await openDay(page, {
      text: 'before\n/idea buy a lamp\nafter',
      filed: [filedKey('idea', 'buy a lamp')],
    });
    const lamp = await charBox(page, 'before\n/idea buy a '.length);
    await page.mouse.dblclick(lamp.left + 2, lamp.top + lamp.height / 2);
    await expect(page.locator('.clip-editing-note')).toHaveText('(in Editing)');
    // A box of no height put inline sits with its bottom on the baseline.
    const baselines = await page.evaluate(() => {
      const baseline = (parent: Element) => {
        const probe = document.createElement('span');
        probe.style.cssText = 'display:inline-block;width:0;height:0';
        parent.append(probe);
        const at = probe.getBoundingClientRect().bottom;
        probe.remove();
        return at;
      };
      return {
        text: baseline(document.querySelector('.highlight .clip.editing')!),
        note: baseline(document.querySelector('.clip-editing-note > span')!),
      };
    });
    expect(baselines.note - baselines.text).toBeCloseTo(1.5, 0);
  });
});
