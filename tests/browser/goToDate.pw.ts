import { expect, test, type Page } from '@playwright/test';
import { dayFace, heading, openJournal, rail } from './shellSupport';

const JOURNAL = {
  journals: {
    '2025-03-12': 'Wednesday words.',
    '2025-03-03': 'Monday words.',
    '2025-02-14': 'Valentine.',
    '2024-03-01': 'A year ago.',
    '2025-03-20': 'Future words.',
  },
};

function calendar(page: Page) {
  return page.getByRole('dialog', { name: 'Go to a date' });
}

function day(page: Page, name: string | RegExp) {
  return calendar(page).getByRole('button', { name });
}

test.describe('going to a date', () => {
  test('Ctrl+G shows the month of the day shown, days with writing marked, the future shut', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL);
    await page.keyboard.press('Control+G');
    await expect(calendar(page)).toBeVisible();
    await expect(calendar(page).getByRole('heading')).toHaveText('March 2025');
    await expect(day(page, 'Friday, March 14, 2025')).toBeFocused();
    await expect(day(page, 'Friday, March 14, 2025')).toHaveAttribute('aria-current', 'date');
    await expect(calendar(page).locator('.calendar-day.written')).toHaveText(['3', '12']);
    await expect(day(page, 'Wednesday, March 12, 2025, written')).toBeEnabled();
    await expect(day(page, 'Saturday, March 15, 2025')).toBeDisabled();
    await expect(day(page, 'Thursday, March 20, 2025')).toBeDisabled();
    await expect(calendar(page).getByRole('button', { name: 'Next month' })).toBeDisabled();
    await expect(calendar(page).getByRole('button', { name: 'Next year' })).toBeDisabled();

    await day(page, 'Wednesday, March 12, 2025, written').click();
    await expect(calendar(page)).toHaveCount(0);
    await expect(heading(page)).toHaveText('Wednesday, March 12');
    await expect(dayFace(page)).toHaveValue('Wednesday words.');
  });

  test('moves by month and year with the buttons and the keys', async ({ page }) => {
    await openJournal(page, JOURNAL);
    await page.keyboard.press('Control+G');
    await calendar(page).getByRole('button', { name: 'Previous month' }).click();
    await expect(calendar(page).getByRole('heading')).toHaveText('February 2025');
    await expect(day(page, /February 14, 2025, written/)).toBeVisible();
    await calendar(page).getByRole('button', { name: 'Previous year' }).click();
    await expect(calendar(page).getByRole('heading')).toHaveText('February 2024');
    await calendar(page).getByRole('button', { name: 'Next month' }).click();
    await expect(calendar(page).getByRole('heading')).toHaveText('March 2024');
    await expect(day(page, 'Friday, March 1, 2024, written')).toBeVisible();

    // The keys move the focused day: Page Down a month, Shift+Page Down a year, arrows by day
    // and week; never past today.
    await day(page, /Thursday, March 14, 2024/).focus();
    await page.keyboard.press('Shift+PageDown');
    await expect(calendar(page).getByRole('heading')).toHaveText('March 2025');
    await expect(day(page, 'Friday, March 14, 2025')).toBeFocused();
    await page.keyboard.press('ArrowRight');
    await expect(day(page, 'Friday, March 14, 2025')).toBeFocused();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expect(day(page, 'Wednesday, March 5, 2025')).toBeFocused();
    await page.keyboard.press('PageUp');
    await expect(day(page, 'Wednesday, February 5, 2025')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(heading(page)).toHaveText('Wednesday, February 5');
  });

  test('opens from the sidebar, and Escape closes it without moving', async ({ page }) => {
    await openJournal(page, JOURNAL);
    await rail(page).getByRole('button', { name: 'Go to a date' }).click();
    await expect(calendar(page)).toBeVisible();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Escape');
    await expect(calendar(page)).toHaveCount(0);
    await expect(heading(page)).toHaveText(/Friday, March 14/);
  });
});
