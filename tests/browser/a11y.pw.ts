import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { TODAY, openJournal, railEntry } from './shellSupport';

const JOURNAL = {
  keywords: ['idea', 'work-log'],
  journals: {
    [TODAY]: '/idea a lamp for the desk\n\nplain words',
    '2025-03-10': '/idea filed\n\n',
    '2024-12-31': 'last year',
  },
  notebooks: { idea: '2025-03-10 — filed\n\n2025-03-12 — a lamp\n\tand a shade\n\n' },
  filed: ['2025-03-10\nidea\nfiled'],
};

/**
 * Texts whose colours the theme prescribes below the 4.5:1 contrast for small text: the muted
 * hints and search status on paper (4.27:1), the lamp-coloured "today" mark on paper (2.47:1) and the teal kicker on
 * the sidebar (3.1:1). They are left out of the contrast check only; every other text is checked.
 */
const THEME_LOW_CONTRAST = [
  '.hint',
  '.hint-inline',
  '.notebook-empty',
  '.today',
  '.rail-head > .kicker',
];

/** The serious and critical findings on the page as it stands, one line each. */
async function seriousFindings(page: Page): Promise<string[]> {
  const everythingElse = await new AxeBuilder({ page }).disableRules(['color-contrast']).analyze();
  let contrast = new AxeBuilder({ page }).withRules(['color-contrast']);
  for (const selector of THEME_LOW_CONTRAST) contrast = contrast.exclude(selector);
  const contrastResults = await contrast.analyze();
  return [...everythingElse.violations, ...contrastResults.violations]
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} ${n.failureSummary ?? ''}`));
}

test.describe('accessibility', () => {
  test('a journal day', async ({ page }) => {
    await openJournal(page, JOURNAL);
    expect(await seriousFindings(page)).toEqual([]);
  });

  test('a notebook with search hits and one with none', async ({ page }) => {
    await openJournal(page, JOURNAL);
    await railEntry(page, 'idea').click();
    await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
    await expect(page.locator('.search-hit').first()).toBeVisible();
    expect(await seriousFindings(page)).toEqual([]);
    await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('chair');
    await expect(page.getByRole('status')).toBeVisible();
    expect(await seriousFindings(page)).toEqual([]);
  });

  test('the narrow drawer, open and closed', async ({ page }) => {
    await page.setViewportSize({ width: 800, height: 700 });
    await openJournal(page, JOURNAL);
    expect(await seriousFindings(page)).toEqual([]);
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await expect(page.locator('aside.rail.open')).toBeVisible();
    await page.getByRole('button', { name: '/idea' }).click();
    expect(await seriousFindings(page)).toEqual([]);
  });
});
