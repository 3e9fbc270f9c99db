import { expect, test } from '@playwright/test';
import { dayFace, openJournal, TODAY } from './shellSupport';

test.describe('the history without the host', () => {
  test('keeps each writing session in local storage, bounded, and restores a version', async ({
    page,
  }) => {
    await openJournal(page, { journals: { [TODAY]: 'morning\n' } });
    const face = dayFace(page);
    // Two sessions, each ended by leaving the day: each keeps the text it replaced.
    for (const words of ['noon', 'evening']) {
      await face.focus();
      await page.keyboard.press('ControlOrMeta+End');
      await page.keyboard.type(`${words}\n`);
      await page.getByRole('button', { name: /^Previous day/ }).click();
      await page.getByRole('button', { name: /^Next day/ }).click();
    }
    await expect(face).toHaveValue('morning\nnoon\nevening\n');
    const stored = await page.evaluate(() => localStorage.getItem('dovrel.history'));
    expect(stored).toContain('morning\\nnoon\\n');

    await face.focus();
    await page.keyboard.press('ControlOrMeta+h');
    const dialog = page.getByRole('dialog', { name: /^History of/ });
    await expect(dialog).toBeVisible();
    const items = dialog.locator('.history-item');
    await expect(items).toHaveCount(3);
    await expect(items.nth(1)).toContainText('writing session, 10:00');
    await expect(dialog).toContainText(/of at most 1\.0 MB/);
    // The oldest: the morning's text, its lines beside today's marked.
    await items.nth(2).click();
    await expect(dialog.locator('.marked-lines .line-new')).toHaveText([/noon/, /evening/]);
    await dialog.getByRole('button', { name: 'Restore this version' }).click();
    await expect(dialog).toBeHidden();
    await expect(face).toHaveValue('morning\n');
    // The text it replaced is kept, and the editor's undo takes the restore back.
    await expect
      .poll(() => page.evaluate(() => localStorage.getItem('dovrel.history') ?? ''))
      .toContain('morning\\nnoon\\nevening\\n');
    await page.keyboard.press('ControlOrMeta+z');
    await expect(face).toHaveValue('morning\nnoon\nevening\n');
  });
});
