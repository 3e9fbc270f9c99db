import { expect, test, type Page } from '@playwright/test';
import { dayFace, openJournal, rail, storedJournal } from './shellSupport';

// What the page shows so that nothing goes wrong unseen: the persistence message while the
// sidebar is closed, an unreadable stored journal kept aside, a large journal whose saves wait
// for pauses in typing, and the narrow drawer.

const TOGGLE = '.mast [aria-controls="sidebar"]';

/** Imports a file that is no export: the simplest way to set the persistence message here. */
async function importNonExport(page: Page) {
  const chooser = page.waitForEvent('filechooser');
  await rail(page).getByRole('button', { name: 'Import markdown' }).click();
  await (
    await chooser
  ).setFiles({ name: 'notes.md', mimeType: 'text/markdown', buffer: Buffer.from('notes\n') });
  await expect(rail(page).locator('.rail-error')).toContainText(
    'That file is not a Dovrel export.',
  );
}

test.describe('the persistence message while the sidebar is closed', () => {
  test('marks the toggle, shows below the text and is announced once', async ({ page }) => {
    await openJournal(page, { journals: { '2025-03-14': 'a day\n' } });
    const toggle = page.locator(TOGGLE);
    await expect(toggle).toHaveAccessibleName('Hide sidebar');
    await importNonExport(page);
    // With the sidebar open its error box shows the message; the page column does not repeat it.
    await expect(page.locator('.save-alert')).toHaveCount(0);
    await expect(toggle).toHaveAccessibleName('Hide sidebar (saving failed)');
    await expect(toggle.locator('.toggle-mark')).toBeVisible();

    await dayFace(page).click();
    await expect(toggle).toHaveAccessibleName('Show sidebar (saving failed)');
    const alert = page.locator('main').getByRole('alert');
    await expect(alert).toContainText('That file is not a Dovrel export.');
    const line = await alert.boundingBox();
    const text = await dayFace(page).boundingBox();
    expect(line !== null && text !== null && line.y >= text.y + text.height).toBe(true);

    // Shown again after the sidebar was open, it no longer interrupts.
    await toggle.click();
    await toggle.click();
    await expect(page.locator('.save-alert')).toContainText('That file is not a Dovrel export.');
    await expect(page.locator('main').getByRole('alert')).toHaveCount(0);
  });
});

test.describe('an unreadable journal in local storage', () => {
  const DAMAGED = '{"version":2,"journals":{"2025-03-13":"half a sen';

  test('is kept under a key of its own before anything is written, and the page says so once', async ({
    page,
  }) => {
    await openJournal(page, {}, { storage: { 'dovrel.v2': DAMAGED } });
    const key = `dovrel.v2.damaged-${new Date(2025, 2, 14, 10, 0, 0).toISOString().slice(0, 19)}`;
    const status = page.locator('.status-line');
    await expect(status).toContainText(
      `The journal saved in this browser could not be read. Its text was kept under “${key}” in this browser’s local storage, and a new journal was started.`,
    );
    expect(await page.evaluate((k) => localStorage.getItem(k), key)).toBe(DAMAGED);

    await dayFace(page).click();
    await page.keyboard.type('new words');
    await expect
      .poll(async () => (await storedJournal(page)).journals)
      .toEqual({
        '2025-03-14': 'new words',
      });
    expect(await page.evaluate((k) => localStorage.getItem(k), key)).toBe(DAMAGED);

    // A lasting notice stays until it is closed.
    await page.clock.runFor(20_000);
    await status.getByRole('button', { name: 'Close' }).click();
    await expect(status).toHaveText('');

    await page.reload();
    await expect(dayFace(page)).toHaveValue('new words');
    await expect(status).toHaveText('');
  });
});

test.describe('a journal of many years in local storage', () => {
  // About 3 MB: each save of it takes long enough that the page saves when typing pauses.
  const days: Record<string, string> = {};
  for (let day = 0; day < 2000; day++) {
    const date = new Date(Date.UTC(2019, 0, 1 + day)).toISOString().slice(0, 10);
    days[date] = `${date}: ${'a line of an ordinary day, '.repeat(55)}\n`;
  }

  test('keeps what was typed, after a pause and when the page is reloaded at once', async ({
    page,
  }) => {
    await openJournal(page, { journals: days });
    await dayFace(page).click();
    await page.keyboard.type('typed fast');
    await expect
      .poll(async () => (await storedJournal(page)).journals['2025-03-14'])
      .toBe('typed fast');
    expect(Object.keys((await storedJournal(page)).journals)).toHaveLength(2001);

    await page.keyboard.type(' and then the tab went');
    await expect(dayFace(page)).toHaveValue('typed fast and then the tab went');
    await page.reload();
    await expect(dayFace(page)).toHaveValue('typed fast and then the tab went');
  });
});

test.describe('the narrow drawer', () => {
  test.use({ viewport: { width: 800, height: 700 } });

  test('has a backdrop that closes it, closes on Escape and keeps its toggle reachable', async ({
    page,
  }) => {
    await openJournal(page, { journals: { '2025-03-14': 'a day\n' } });
    const toggle = page.locator(TOGGLE);
    const backdrop = page.locator('.rail-backdrop');
    await expect(toggle).toHaveAccessibleName('Show sidebar');
    await expect(backdrop).toHaveCount(0);

    await toggle.click();
    await expect(rail(page)).toBeVisible();
    await expect(backdrop).toBeVisible();
    // The toggle is drawn above the open drawer: a click on it reaches it and closes the drawer.
    await expect(toggle).toHaveAccessibleName('Hide sidebar');
    await toggle.click();
    await expect(toggle).toHaveAccessibleName('Show sidebar');
    await expect(backdrop).toHaveCount(0);

    await toggle.click();
    await backdrop.click({ position: { x: 760, y: 400 } });
    await expect(toggle).toHaveAccessibleName('Show sidebar');

    await toggle.click();
    await rail(page).getByRole('button', { name: 'Export markdown' }).focus();
    await page.keyboard.press('Escape');
    await expect(toggle).toHaveAccessibleName('Show sidebar');
    await expect(toggle).toBeFocused();
  });

  test('keeps Tab and Shift+Tab round its toggle and the drawer while it is open', async ({
    page,
  }) => {
    await openJournal(page, { journals: { '2025-03-14': 'a day\n' } });
    const toggle = page.locator(TOGGLE);
    await toggle.click();
    await expect(rail(page)).toBeVisible();
    const where = () =>
      page.evaluate(() => {
        const focused = document.activeElement;
        if (focused === null || focused === document.body) return 'nowhere';
        if (focused.closest('#sidebar') !== null) return 'drawer';
        return focused.matches('.mast [aria-controls="sidebar"]') ? 'toggle' : 'page';
      });
    // Round the whole ring and more, both ways: the focus stays on the drawer or its toggle.
    const stops = await rail(page).locator('button, input, summary, a[href]').count();
    for (const key of ['Tab', 'Shift+Tab']) {
      await toggle.focus();
      const seen = new Set<string>();
      for (let i = 0; i < stops + 3; i++) {
        await page.keyboard.press(key);
        seen.add(await where());
      }
      expect([...seen].sort(), key).toEqual(['drawer', 'toggle']);
    }
    // Shift+Tab from the toggle goes to the drawer's last stop, not into the page.
    await toggle.focus();
    await page.keyboard.press('Shift+Tab');
    expect(await where()).toBe('drawer');
    // Closed, the drawer holds the focus no longer.
    await page.keyboard.press('Escape');
    await expect(toggle).toBeFocused();
    await page.keyboard.press('Tab');
    expect(await where()).toBe('page');
  });
});
