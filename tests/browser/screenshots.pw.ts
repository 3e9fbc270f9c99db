import { expect, test, type Page } from '@playwright/test';
import { TODAY, openJournal, railEntry } from './shellSupport';

/**
 * Pictures of the main views at the window's default size and in a narrow window, kept under
 * tests/artifacts for a person to look at. They assert nothing about pixels.
 */

const JOURNAL = {
  keywords: ['idea', 'work-log', 'reading'],
  journals: {
    [TODAY]:
      'Slow morning. Coffee on the balcony while the street woke up.\n\n' +
      '/idea a reading lamp for the corner chair\n\tsomething warm, not too bright\n\n' +
      '/work-log sketched the sidebar\n\nStill to do: call the landlord about the window.',
    '2025-03-13': '/reading finished the second part\n\n',
    '2025-03-10': 'A quiet day.',
    '2025-02-27': 'Rain.',
    '2024-12-31': 'Last day of the year.',
  },
  notebooks: {
    idea:
      '2025-03-02 — a lamp with a linen shade\n\tfor the desk by the window\n\n' +
      '2025-03-08 — shelves above the radiator\n\n' +
      '2025-03-14 — a reading lamp for the corner chair\n\tsomething warm, not too bright\n\n',
    reading: '2025-03-13 — finished the second part\n\n',
    'work-log': '2025-03-14 — sketched the sidebar\n\n',
  },
  filed: [
    '2025-03-14\nidea\na reading lamp for the corner chair\nsomething warm, not too bright',
    '2025-03-14\nwork-log\nsketched the sidebar',
    '2025-03-13\nreading\nfinished the second part',
  ],
};

async function settle(page: Page) {
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  );
}

async function picture(page: Page, name: string) {
  await settle(page);
  await page.screenshot({ path: `tests/artifacts/${name}.png` });
}

for (const [width, height] of [
  [1100, 760],
  [800, 700],
] as const) {
  test(`pictures at ${width} × ${height}`, async ({ page }) => {
    await page.setViewportSize({ width, height });
    await openJournal(page, JOURNAL);
    await page.locator('.editor-face').evaluate((face) => (face as HTMLTextAreaElement).blur());
    await picture(page, `day-${width}x${height}`);

    const show = page.getByRole('button', { name: 'Show sidebar' });
    if (await show.isVisible()) await show.click();
    await page.locator('.journal-tree summary').first().click();
    await page.locator('.journal-tree details details summary').first().click();
    await rail(page, 'reading');
    await picture(page, `sidebar-${width}x${height}`);

    await railEntry(page, 'idea').click();
    await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
    await expect(page.locator('.search-hit')).toHaveCount(2);
    await picture(page, `notebook-${width}x${height}`);
  });
}

/** Opens the rename form of a keyword, to show the sidebar's forms in the picture. */
async function rail(page: Page, keyword: string) {
  await page.getByRole('button', { name: `/${keyword}` }).click();
  await expect(page.getByLabel('Edit keyword')).toBeFocused();
}
