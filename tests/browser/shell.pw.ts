import { expect, test } from '@playwright/test';
import {
  TODAY,
  dayFace,
  expectRailOpen,
  heading,
  openJournal,
  rail,
  railEntry,
  storedJournal,
} from './shellSupport';

const JOURNAL_HINT =
  'Write here. Enter stays in a /name clip. Shift+Enter, changing day, or closing the app files it.';

test.describe('navigation between days', () => {
  test('today carries the mark and cannot go forward; the day before can', async ({ page }) => {
    await openJournal(page, { journals: { '2025-03-20': 'a day that has not come yet' } });
    const next = page.getByRole('button', { name: 'Next day' });
    const previous = page.getByRole('button', { name: 'Previous day' });

    await expect(heading(page)).toHaveText(/^Friday, March 14\s*today$/);
    await expect(heading(page).locator('time')).toHaveAttribute('datetime', TODAY);
    await expect(heading(page).locator('.today')).toHaveText('today');
    await expect(page.locator('.mast .kicker')).toHaveText('Journal');
    await expect(page.locator('.hint')).toHaveText(JOURNAL_HINT);
    await expect(next).toBeDisabled();

    await previous.click();
    await expect(heading(page)).toHaveText('Thursday, March 13');
    await expect(heading(page).locator('.today')).toHaveCount(0);
    await expect(next).toBeEnabled();

    await next.click();
    await expect(heading(page)).toHaveText(/^Friday, March 14\s*today$/);
    await expect(next).toBeDisabled();
    // The written future day is offered nowhere.
    await expect(rail(page)).not.toContainText('March 20');
  });

  test('the arrows have no lower limit and cross months and years', async ({ page }) => {
    await openJournal(page, {}, { now: new Date(2025, 0, 1, 9, 0, 0) });
    await page.getByRole('button', { name: 'Previous day' }).click();
    await expect(heading(page).locator('time')).toHaveAttribute('datetime', '2024-12-31');
    // A day of another year says its year.
    await expect(heading(page)).toHaveText('Tuesday, December 31, 2024');
  });

  test('past midnight the shown day stays and loses its mark at the next redraw', async ({
    page,
  }) => {
    await openJournal(page, {}, { now: new Date(2025, 2, 14, 23, 59, 30) });
    await expect(heading(page).locator('.today')).toHaveCount(1);
    await page.clock.setFixedTime(new Date(2025, 2, 15, 0, 0, 30));
    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    await expect(heading(page)).toHaveText('Friday, March 14');
    await expect(page.getByRole('button', { name: 'Next day' })).toBeEnabled();
    await page.getByRole('button', { name: 'Next day' }).click();
    await expect(heading(page)).toHaveText(/^Saturday, March 15\s*today$/);
  });
});

test.describe('committing the day that is left', () => {
  const OPEN_CLIPS = {
    keywords: ['idea'],
    journals: { '2025-03-13': '/idea the open thought of yesterday', [TODAY]: '' },
    notebooks: { work: '2025-03-01 — earlier\n' },
  };

  test('leaving a day files its open clip; leaving a notebook files nothing', async ({ page }) => {
    await openJournal(page, OPEN_CLIPS);
    // Today holds no clip: going to a notebook commits it, with nothing to file.
    await railEntry(page, 'work').click();
    await expect(page.locator('.mast h1')).toHaveText('work');
    // From a notebook to yesterday: nothing is committed.
    await railEntry(page, 'Thursday, March 13').click();
    await expect(heading(page)).toHaveText('Thursday, March 13');
    expect((await storedJournal(page)).notebooks).not.toHaveProperty('idea');
    await expect(railEntry(page, 'idea')).toHaveCount(0);

    // Leaving yesterday for today files its open clip.
    await page.getByRole('button', { name: 'Next day' }).click();
    await expect(railEntry(page, 'idea')).toBeVisible();
    const stored = await storedJournal(page);
    expect(stored.notebooks.idea).toBe('2025-03-13 — the open thought of yesterday\n\n');
  });

  test('re-opening the day shown commits nothing', async ({ page }) => {
    await openJournal(page, { keywords: ['idea'], journals: { [TODAY]: '/idea still open' } });
    await railEntry(page, 'Today').click();
    await expect(heading(page)).toHaveText(/^Friday, March 14/);
    expect((await storedJournal(page)).notebooks).toEqual({});
  });

  test('typing a clip and moving to a notebook files it before the notebook shows', async ({
    page,
  }) => {
    await openJournal(page, { keywords: ['idea'], notebooks: { work: '' } });
    await dayFace(page).click();
    await page.keyboard.type('/idea buy a lamp');
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await railEntry(page, 'work').click();
    await expect(railEntry(page, 'idea')).toBeVisible();
    await railEntry(page, 'idea').click();
    await expect(page.getByRole('textbox', { name: 'Notebook idea (read only)' })).toHaveValue(
      `${TODAY} — buy a lamp\n\n`,
    );
  });
});

test.describe('when the sidebar closes', () => {
  test('wider than 900 px it starts open as a column and only a writing click closes it', async ({
    page,
  }) => {
    await page.setViewportSize({ width: 901, height: 700 });
    await openJournal(page, { journals: { '2025-03-10': 'written' } });
    await expectRailOpen(page, true);
    const box = await rail(page).boundingBox();
    expect(box?.x).toBe(0);
    expect(box?.width).toBeGreaterThanOrEqual(220);
    expect(box?.width).toBeLessThanOrEqual(280);
    const desk = await page.locator('.desk').boundingBox();
    expect(desk?.x).toBeGreaterThanOrEqual((box?.width ?? 0) - 0.5);

    await railEntry(page, 'Monday, March 10').click();
    await expectRailOpen(page, true);
    await page.getByRole('button', { name: 'Next day' }).click();
    await page.getByRole('button', { name: 'Previous day' }).click();
    await expectRailOpen(page, true);

    await dayFace(page).click();
    await expectRailOpen(page, false);
    await expect(rail(page)).toHaveAttribute('aria-hidden', 'true');
    await expect(page.getByRole('button', { name: 'Show sidebar' })).toBeVisible();
  });

  test('at 900 px it is a closed drawer that sidebar entries close', async ({ page }) => {
    await page.setViewportSize({ width: 900, height: 700 });
    await openJournal(page, {
      keywords: ['idea'],
      journals: { [TODAY]: '/idea open', '2025-03-10': 'written' },
      notebooks: { work: '' },
    });
    await expectRailOpen(page, false);
    const closed = await rail(page).boundingBox();
    expect((closed?.x ?? 0) + (closed?.width ?? 0)).toBeLessThanOrEqual(0);
    const desk = await page.locator('.desk').boundingBox();
    expect(desk?.x).toBe(60);

    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await expectRailOpen(page, true);
    const open = await rail(page).boundingBox();
    expect(open?.x).toBe(0);
    expect(open?.width).toBe(320);
    // The drawer lies over the page, which keeps its place.
    expect((await page.locator('.desk').boundingBox())?.x).toBe(60);

    // Opening the day already shown commits nothing, yet closes the drawer.
    await railEntry(page, 'Today').click();
    await expectRailOpen(page, false);
    expect((await storedJournal(page)).notebooks).toEqual({ work: '' });

    await page.getByRole('button', { name: 'Show sidebar' }).click();
    // The arrows, under the drawer now and reached by keyboard, leave it open.
    await page.getByRole('button', { name: 'Previous day' }).press('Enter');
    await expect(heading(page)).toHaveText('Thursday, March 13');
    await page.getByRole('button', { name: 'Next day' }).press('Enter');
    await expect(heading(page)).toHaveText(/^Friday, March 14/);
    await expectRailOpen(page, true);
    // A click on the dimmed page beside the drawer closes it.
    await page.locator('.rail-backdrop').click({ position: { x: 600, y: 300 } });
    await expectRailOpen(page, false);

    for (const entry of ['Monday, March 10', 'work']) {
      await page.getByRole('button', { name: 'Show sidebar' }).click();
      await railEntry(page, entry).click();
      await expectRailOpen(page, false);
    }
  });
});

test.describe('the document', () => {
  test('is marked for Windows scroll bars only under a Windows user agent', async ({
    page,
    browser,
  }) => {
    await openJournal(page);
    await expect(page.locator('html')).not.toHaveClass(/\bwin\b/);
    await expect(page.locator('.rail')).toHaveCSS('scrollbar-width', 'thin');
    await expect(page).toHaveTitle('Dovrel');
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    await expect(page.locator('html')).toHaveAttribute('spellcheck', 'false');

    const windows = await browser.newContext({
      userAgent:
        'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0',
    });
    const onWindows = await windows.newPage();
    await onWindows.goto('/');
    await expect(onWindows.locator('html')).toHaveClass(/\bwin\b/);
    // The engine draws the themed bars only with the standard properties back at their defaults.
    await expect(onWindows.locator('.rail')).toHaveCSS('scrollbar-width', 'auto');
    await windows.close();
  });

  test('the page column is at most 780 px wide and centred beside the sidebar', async ({
    page,
  }) => {
    await page.setViewportSize({ width: 1400, height: 800 });
    await openJournal(page);
    const railBox = await rail(page).boundingBox();
    const desk = await page.locator('.desk').boundingBox();
    expect(railBox?.width).toBe(280);
    expect(desk?.width).toBe(780);
    expect((desk?.x ?? 0) - 280).toBeCloseTo(1400 - ((desk?.x ?? 0) + 780), 0);
    expect(desk?.height).toBe(800);

    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    const alone = await page.locator('.desk').boundingBox();
    expect(alone?.x).toBeCloseTo((1400 - 780) / 2, 0);
  });
});
