import { expect, test, type Page } from '@playwright/test';
import { TODAY, openJournal, railEntry } from './shellSupport';

/**
 * Pictures of the main views in Chromium, kept under tests/artifacts for a person to look at beside
 * the real program's (tests/desktop/screenshots.desktop.ts): the day, the open sidebar, a notebook
 * with search hits, and the drawer of a narrow window. They assert nothing about pixels.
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
  await page.screenshot({ path: `tests/artifacts/chromium-${name}.png` });
}

test('the day, the open sidebar, a notebook and the narrow drawer', async ({ page }) => {
  await openJournal(page, JOURNAL);
  await page.locator('.editor-face').evaluate((face) => (face as HTMLTextAreaElement).blur());
  await page.getByRole('button', { name: 'Hide sidebar' }).click();
  await picture(page, 'day');

  await page.getByRole('button', { name: 'Show sidebar' }).click();
  await page.locator('.journal-tree summary').first().click();
  await page.locator('.journal-tree details details summary').first().click();
  await picture(page, 'sidebar');

  await railEntry(page, 'idea').click();
  await page.getByRole('button', { name: 'Hide sidebar' }).click();
  await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
  await expect(page.locator('.search-hit')).toHaveCount(2);
  await page.getByRole('searchbox', { name: 'Search this notebook' }).blur();
  await picture(page, 'notebook');

  await page.keyboard.press('Control+K');
  await page.getByRole('combobox', { name: 'Search the journal' }).fill('lamp');
  await expect(page.getByRole('option')).toHaveCount(3);
  await picture(page, 'search');
  await page.keyboard.press('Escape');

  await page.keyboard.press('Alt+Home');
  await page.keyboard.press('Control+G');
  await expect(page.getByRole('dialog', { name: 'Go to a date' })).toBeVisible();
  await picture(page, 'calendar');
  await page.keyboard.press('Escape');

  await page.keyboard.press('F1');
  await expect(page.getByRole('dialog', { name: 'Keyboard shortcuts' })).toBeVisible();
  await picture(page, 'shortcuts');
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'Show sidebar' }).click();
  await railEntry(page, /^Today/).click();
  await page.setViewportSize({ width: 800, height: 700 });
  await picture(page, 'drawer');
});

test.describe('in the dark theme', () => {
  test.use({ colorScheme: 'dark' });

  test('the day, a notebook, the settings and the print layout', async ({ page }) => {
    await openJournal(page, {
      ...JOURNAL,
      journals: { ...JOURNAL.journals, '2024-03-14': 'A year ago today.' },
    });
    await page.locator('.editor-face').evaluate((face) => (face as HTMLTextAreaElement).blur());
    await picture(page, 'dark-sidebar-day');
    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    await picture(page, 'dark-day');

    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await railEntry(page, 'idea').click();
    await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
    await expect(page.locator('.search-hit')).toHaveCount(2);
    await picture(page, 'dark-notebook');

    await page.keyboard.press('Control+,');
    await expect(page.getByRole('dialog', { name: 'Settings' })).toBeVisible();
    await picture(page, 'dark-settings');
    await page.keyboard.press('Escape');

    await railEntry(page, /^Today/).click();
    await page.emulateMedia({ media: 'print' });
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    await picture(page, 'print');
  });
});
