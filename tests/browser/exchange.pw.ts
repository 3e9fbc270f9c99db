import { expect, test, type Page } from '@playwright/test';
import { openJournal, rail, storedJournal, type SeedState } from './shellSupport';

// Export and import without the host: a download, and the page's own file chooser.

const SEED: SeedState = {
  journals: { '2025-03-13': 'yesterday\n' },
  keywords: ['idea'],
  notebooks: { idea: '2025-03-12 — a lamp\n' },
};

const EXPORTED = [
  '# Dovrel',
  '',
  '## Keywords',
  '',
  '- /idea',
  '',
  '## Notebooks',
  '',
  '### /idea',
  '',
  '2025-03-12 — a lamp\n',
  '',
  '## Journal',
  '',
  '### 2025-03-13',
  '',
  'yesterday\n',
  '',
].join('\n');

test('export offers the document as a Markdown download', async ({ page }) => {
  // Records the content type of every object URL the page makes.
  await page.addInitScript(() => {
    const types: string[] = [];
    (window as unknown as { blobTypes: string[] }).blobTypes = types;
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (object: Blob | MediaSource) => {
      if (object instanceof Blob) types.push(object.type);
      return make(object);
    };
  });
  await openJournal(page, SEED, { now: new Date(Date.UTC(2025, 2, 14, 12, 0, 0)) });
  const download = page.waitForEvent('download');
  await rail(page).getByRole('button', { name: 'Export markdown' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe('dovrel-2025-03-14.md');
  const stream = await file.createReadStream();
  const chunks: Buffer[] = [];
  for await (const chunk of stream) chunks.push(chunk as Buffer);
  expect(Buffer.concat(chunks).toString('utf8')).toBe(EXPORTED);
  expect(
    await page.evaluate(() => (window as unknown as { blobTypes: string[] }).blobTypes),
  ).toEqual(['text/markdown']);
  const status = page.getByRole('status').filter({ hasText: 'Exported' });
  await expect(status).toHaveText('Exported the journal to “dovrel-2025-03-14.md”.');
  // It fades by itself after a few seconds.
  await page.clock.runFor(6500);
  await expect(page.locator('.status-line')).toHaveText('');
});

test.describe('import through the file chooser', () => {
  const DOCUMENT = '# Dovrel\n\n## Journal\n\n### 2025-01-02\n\nimported day\n';

  async function chooseFile(page: Page, text: string) {
    const chooser = page.waitForEvent('filechooser');
    await rail(page).getByRole('button', { name: 'Import markdown' }).click();
    const dialog = await chooser;
    expect(dialog.isMultiple()).toBe(false);
    expect(await dialog.element().getAttribute('accept')).toBe('.md,text/markdown');
    await dialog.setFiles({
      name: 'export.md',
      mimeType: 'text/markdown',
      buffer: Buffer.from(text),
    });
  }

  test('an export replaces a journal that holds words only when the user agrees, and keeps it first', async ({
    page,
  }) => {
    await openJournal(page, SEED);
    const before = await page.evaluate(() => localStorage.getItem('dovrel.v2'));
    const question = page.getByRole('dialog');
    // Each way of saying no leaves the journal as it was, and the next import asks again.
    const answersNo: readonly (() => Promise<void>)[] = [
      // Cancel has the focus, so Enter alone never replaces anything.
      async () => {
        await expect(question.getByRole('button', { name: 'Cancel' })).toBeFocused();
        await page.keyboard.press('Enter');
      },
      () => page.keyboard.press('Escape'),
      // Closed as the browser may close it on an Escape, without a cancel event.
      () => page.evaluate(() => document.querySelector('dialog')?.close()),
    ];
    for (const answerNo of answersNo) {
      await chooseFile(page, DOCUMENT);
      await expect(question).toHaveAccessibleDescription(
        'Replace the whole journal with “export.md”? The journal you have now is kept as a recovery copy.',
      );
      await answerNo();
      await expect(question).toHaveCount(0);
      expect((await storedJournal(page)).journals).toEqual(SEED.journals);
    }

    await chooseFile(page, DOCUMENT);
    await question.getByRole('button', { name: 'Replace' }).click();
    await expect
      .poll(async () => (await storedJournal(page)).journals)
      .toEqual({ '2025-01-02': 'imported day\n' });
    expect((await storedJournal(page)).keywords).toEqual([]);
    await expect(rail(page).locator('.rail-error')).toHaveCount(0);

    const kept = await page.evaluate(() =>
      Object.keys(localStorage).filter((key) => key.startsWith('dovrel.v2.replaced-')),
    );
    // The key holds the UTC date and time of the page's clock (today at ten, local time).
    const key = `dovrel.v2.replaced-${new Date(2025, 2, 14, 10, 0, 0).toISOString().slice(0, 19)}`;
    expect(kept).toEqual([key]);
    expect(await page.evaluate((key) => localStorage.getItem(key), kept[0] ?? '')).toBe(before);
    await expect(page.getByRole('status').filter({ hasText: 'Imported' })).toHaveText(
      `Imported the journal from “export.md”. The journal you had before is kept in this browser’s local storage under “${key}”.Close`,
    );
  });

  test('an export goes straight into an empty journal, and the status line says so', async ({
    page,
  }) => {
    await openJournal(page, {});
    await chooseFile(page, DOCUMENT);
    await expect
      .poll(async () => (await storedJournal(page)).journals)
      .toEqual({ '2025-01-02': 'imported day\n' });
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(page.locator('.status-line')).toHaveText('Imported the journal from “export.md”.');
    await page.clock.runFor(6500);
    await expect(page.locator('.status-line')).toHaveText('');
  });

  test('a file that is not an export is refused, with another choice or Dismiss', async ({
    page,
  }) => {
    await openJournal(page, SEED);
    await chooseFile(page, 'just some notes\n');
    const box = rail(page).locator('.rail-error');
    await expect(box.locator('p')).toHaveText('That file is not a Dovrel export.');
    await expect(box.getByRole('button')).toHaveText(['Choose another file', 'Dismiss']);
    expect((await storedJournal(page)).journals).toEqual(SEED.journals);

    // "Choose another file" opens the chooser again; the export chosen then goes in.
    const chooser = page.waitForEvent('filechooser');
    await box.getByRole('button', { name: 'Choose another file' }).click();
    await (
      await chooser
    ).setFiles({
      name: 'notes.md',
      mimeType: 'text/markdown',
      buffer: Buffer.from('still no export\n'),
    });
    await expect(box.locator('p')).toHaveText('That file is not a Dovrel export.');
    await box.getByRole('button', { name: 'Dismiss' }).click();
    await expect(rail(page).locator('.rail-error')).toHaveCount(0);
  });

  test('a file that cannot be read changes nothing', async ({ page }) => {
    // The browser fails to read the chosen file (it vanished or changed after choosing).
    await page.addInitScript(() => {
      File.prototype.text = () =>
        Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
    });
    await openJournal(page, SEED);
    await chooseFile(page, DOCUMENT);
    await expect(rail(page).locator('.rail-error')).toContainText('Could not import markdown.');
    expect((await storedJournal(page)).journals).toEqual(SEED.journals);
  });
});
