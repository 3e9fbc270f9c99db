import { expect, test, type Page } from '@playwright/test';
import { dayFace, expectRailOpen, heading, openJournal } from './shellSupport';

const JOURNAL = {
  journals: { '2025-03-14': 'Today.', '2025-03-13': 'Yesterday.' },
  keywords: ['idea'],
};

async function typeAtEnd(page: Page, text: string) {
  await dayFace(page).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(text);
}

test.describe('keys for moving around', () => {
  test('Alt+arrows move by day, Alt+Home goes to today, and none of them types', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL);
    await dayFace(page).click();
    await page.keyboard.press('Alt+ArrowLeft');
    await expect(heading(page)).toHaveText('Thursday, March 13');
    await page.keyboard.press('Alt+ArrowLeft');
    await expect(heading(page)).toHaveText('Wednesday, March 12');
    await page.keyboard.press('Alt+ArrowRight');
    await expect(heading(page)).toHaveText('Thursday, March 13');
    await expect(dayFace(page)).toHaveValue('Yesterday.');
    await page.keyboard.press('Alt+Home');
    await expect(heading(page)).toHaveText(/Friday, March 14/);
    // Today is the last day: no key goes past it.
    await page.keyboard.press('Alt+ArrowRight');
    await expect(heading(page)).toHaveText(/Friday, March 14/);
    await expect(dayFace(page)).toHaveValue('Today.');
    await expect(page).toHaveURL(/127\.0\.0\.1/);
  });

  test('Ctrl+\\ shows and hides the sidebar; Escape closes the drawer of a narrow window', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL);
    await expectRailOpen(page, true);
    await dayFace(page).focus();
    await page.keyboard.press('Control+Backslash');
    await expectRailOpen(page, false);
    await page.keyboard.press('Control+Backslash');
    await expectRailOpen(page, true);
    // On a wide window the sidebar is no drawer: Escape leaves it.
    await page.keyboard.press('Escape');
    await expectRailOpen(page, true);

    await page.setViewportSize({ width: 800, height: 700 });
    await expectRailOpen(page, true);
    await page.keyboard.press('Escape');
    await expectRailOpen(page, false);
    await expect(dayFace(page)).toHaveValue('Today.');
  });

  test('F1 and Ctrl+/ list the keys in a dialog that Escape closes', async ({ page }) => {
    await openJournal(page, JOURNAL);
    for (const key of ['F1', 'Control+Slash']) {
      await dayFace(page).focus();
      await page.keyboard.press(key);
      const dialog = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
      await expect(dialog).toBeVisible();
      for (const listed of ['Ctrl+K', 'Ctrl+G', 'Alt+←', 'Alt+→', 'Alt+Home', 'Ctrl+\\', 'F1']) {
        await expect(dialog.locator('kbd', { hasText: listed }).first()).toBeVisible();
      }
      await page.keyboard.press('Escape');
      await expect(dialog).toHaveCount(0);
      await expect(dayFace(page)).toBeFocused();
    }
    await expect(dayFace(page)).toHaveValue('Today.');
  });

  test('Escape closes the keyword menu first, and the clip keys still work around the keys', async ({
    page,
  }) => {
    await openJournal(page, { ...JOURNAL, journals: {} });
    await typeAtEnd(page, '/id');
    await expect(page.locator('.slash-menu')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.locator('.slash-menu')).toHaveCount(0);
    await dayFace(page).fill('');
    await typeAtEnd(page, '/idea buy a lamp');
    for (const key of ['Control+K', 'Escape', 'Control+G', 'Escape', 'F1', 'Escape']) {
      await page.keyboard.press(key);
    }
    await page.keyboard.press('Control+Backslash');
    await page.keyboard.press('Control+Backslash');
    await expect(dayFace(page)).toBeFocused();
    await page.keyboard.press('Enter');
    await page.keyboard.type('more');
    await expect(dayFace(page)).toHaveValue(/^\/idea buy a lamp\n +more$/);
    await page.keyboard.press('Shift+Enter');
    await expect(dayFace(page)).toHaveValue(/^\/idea buy a lamp\n +more\n\n$/);
  });
});
