import { expect, test, type Page } from '@playwright/test';
import { TODAY, heading, openJournal, rail, railEntry, storedJournal } from './shellSupport';

/** The labels of the recent days list, in order. */
async function recentLabels(page: Page): Promise<string[]> {
  return rail(page)
    .locator('.rail-section')
    .first()
    .locator(':scope > ul .nav-item')
    .allInnerTexts();
}

const written = (dates: string[]) => Object.fromEntries(dates.map((date) => [date, `on ${date}`]));
const OLDER = ['2025-03-06', '2025-03-07', '2025-03-08', '2025-03-09', '2025-03-10', '2025-03-01'];

test.describe('the days in the sidebar', () => {
  for (const [name, journals, labels] of [
    [
      'six when today is still empty',
      written(OLDER),
      [
        'Today\nMarch 14, 2025',
        'Monday, March 10',
        'Sunday, March 9',
        'Saturday, March 8',
        'Friday, March 7',
        'Thursday, March 6',
      ],
    ],
    [
      'five when today has text',
      { ...written(OLDER), [TODAY]: 'today' },
      [
        'Today\nMarch 14, 2025',
        'Monday, March 10',
        'Sunday, March 9',
        'Saturday, March 8',
        'Friday, March 7',
      ],
    ],
    [
      'only today in a new journal',
      { '2025-03-20': 'future', '2025-03-02': ' \n\t' },
      ['Today\nMarch 14, 2025'],
    ],
  ] as const) {
    test(`the recent list holds ${name}`, async ({ page }) => {
      await openJournal(page, { journals });
      expect(await recentLabels(page)).toEqual(labels);
    });
  }

  test('the tree groups years and months newest first, collapsed at first', async ({ page }) => {
    await openJournal(page, { journals: written(['2024-12-31', '2025-01-02', '2025-01-15']) });
    const tree = rail(page).locator('.journal-tree');
    const years = tree.locator(':scope > details');
    await expect(years.locator(':scope > summary')).toHaveText(['2025', '2024']);
    await expect(tree.locator('details[open]')).toHaveCount(0);

    await years.nth(0).locator(':scope > summary').click();
    const months = years.nth(0).locator(':scope > details');
    await expect(months.locator('summary')).toHaveText(['March', 'January']);
    await months.nth(1).locator('summary').click();
    await expect(months.nth(1).locator('.nav-item')).toHaveText([
      'Wednesday, January 15',
      'Thursday, January 2',
    ]);
    await months.nth(0).locator('summary').click();
    await expect(months.nth(0).locator('.nav-item')).toHaveText(/^Friday, March 14\s*today$/);

    await months.nth(1).locator('.nav-item', { hasText: 'January 2' }).click();
    await expect(heading(page)).toHaveText('Thursday, January 2');
    await expect(months.nth(1).locator('.nav-item.on')).toHaveText('Thursday, January 2');

    // Groups keep their state while the sidebar is hidden and shown again.
    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await expect(tree.locator('details[open]')).toHaveCount(3);
  });
});

test.describe('keywords', () => {
  test('"Add" is enabled only for a valid, free, unreserved name', async ({ page }) => {
    await openJournal(page, { keywords: ['work'] });
    const add = page.getByRole('button', { name: 'Add' });
    await expect(add).toBeDisabled();
    for (const [text, enabled] of [
      ['idea', true],
      ['/Idea ', true],
      ['WORK', false],
      ['con', false],
      ['/ idea', false],
      ['two words', false],
      ['', false],
    ] as const) {
      await page.getByLabel('New keyword').fill(text);
      if (enabled) await expect(add, text).toBeEnabled();
      else await expect(add, text).toBeDisabled();
    }
  });

  test('submitting registers the normalised name and empties the input', async ({ page }) => {
    await openJournal(page, { keywords: ['work'] });
    await expect(rail(page).locator('.rail-empty').first()).toHaveText('1 keywords.');
    const input = page.getByLabel('New keyword');
    await expect(input).toHaveAttribute('placeholder', 'idea');
    await input.fill('/Idea ');
    await input.press('Enter');
    await expect(input).toHaveValue('');
    await expect(rail(page).locator('.keyword-slug')).toHaveText(['/work', '/idea']);
    await expect(rail(page).getByText('2 keywords.')).toBeVisible();
    expect((await storedJournal(page)).keywords).toEqual(['work', 'idea']);

    // A refused name keeps its text, and Enter does nothing.
    await input.fill('con');
    await input.press('Enter');
    await expect(input).toHaveValue('con');
    expect((await storedJournal(page)).keywords).toEqual(['work', 'idea']);
  });

  test('the rename form opens focused and enables "Edit" only for a free name', async ({
    page,
  }) => {
    await openJournal(page, { keywords: ['idea', 'work'] });
    await rail(page).getByRole('button', { name: '/idea' }).click();
    const input = page.getByLabel('Edit keyword');
    await expect(input).toBeFocused();
    await expect(input).toHaveAttribute('id', 'edit-keyword-idea');
    await expect(input).toHaveValue('idea');
    const edit = page.getByRole('button', { name: 'Edit', exact: true });
    for (const [text, enabled] of [
      ['idea', true],
      ['IDEA ', true],
      ['work', false],
      ['nul', false],
      ['no good', false],
      ['thought', true],
    ] as const) {
      await input.fill(text);
      if (enabled) await expect(edit).toBeEnabled();
      else await expect(edit).toBeDisabled();
    }

    // Only one form at a time: another keyword's button moves it there.
    await rail(page).getByRole('button', { name: '/work' }).click();
    await expect(page.getByLabel('Edit keyword')).toHaveValue('work');
    await expect(page.getByLabel('Edit keyword')).toHaveAttribute('id', 'edit-keyword-work');
  });

  const closings: [string, (page: Page) => Promise<void>][] = [
    ['Escape in the input', async (page: Page) => page.getByLabel('Edit keyword').press('Escape')],
    ['"Cancel"', async (page: Page) => page.getByRole('button', { name: 'Cancel' }).click()],
    ['a click outside the form', async (page: Page) => page.getByLabel('New keyword').click()],
    [
      'renaming to its own name',
      async (page: Page) => {
        await page.getByLabel('Edit keyword').fill('/Idea');
        await page.getByLabel('Edit keyword').press('Enter');
      },
    ],
    [
      'the sidebar closing',
      async (page: Page) => page.getByRole('button', { name: 'Hide sidebar' }).click(),
    ],
  ];
  for (const [name, close] of closings) {
    test(`${name} closes the rename form without renaming`, async ({ page }) => {
      await openJournal(page, { keywords: ['idea'] });
      await rail(page).getByRole('button', { name: '/idea' }).click();
      await page.getByLabel('Edit keyword').fill('idea');
      await close(page);
      const show = page.getByRole('button', { name: 'Show sidebar' });
      if (await show.isVisible()) await show.click();
      await expect(rail(page).locator('.keyword-edit')).toHaveCount(0);
      await expect(rail(page).locator('.keyword-slug')).toHaveText(['/idea']);
      expect((await storedJournal(page)).keywords).toEqual(['idea']);
    });
  }

  test('the focus moving within the form keeps it open', async ({ page }) => {
    await openJournal(page, { keywords: ['idea'] });
    await rail(page).getByRole('button', { name: '/idea' }).click();
    await page.keyboard.press('Tab');
    await expect(page.getByRole('button', { name: 'Cancel' })).toBeFocused();
    await expect(rail(page).locator('.keyword-edit')).toHaveCount(1);
  });

  test('renaming the keyword of the open unlocked notebook keeps it open and unlocked', async ({
    page,
  }) => {
    await openJournal(page, {
      keywords: ['idea'],
      notebooks: { idea: '2025-03-01 — a lamp\n\n' },
      filed: ['2025-03-01\nidea\na lamp'],
      journals: { '2025-03-01': '/idea a lamp\n\n' },
    });
    await railEntry(page, 'idea').click();
    await page.getByRole('button', { name: 'Activate editing' }).click();
    await rail(page).getByRole('button', { name: '/idea' }).click();
    await page.getByLabel('Edit keyword').fill('/Thought');
    await page.getByRole('button', { name: 'Edit', exact: true }).click();

    await expect(heading(page)).toHaveText('thought');
    await expect(page.locator('.hint-inline')).toHaveText('/thought');
    await expect(page.getByRole('button', { name: 'Lock' })).toBeVisible();
    await expect(
      page.getByRole('textbox', { name: 'Notebook thought', exact: true }),
    ).toBeEditable();
    await expect(railEntry(page, 'thought')).toHaveClass(/\bon\b/);
    await expect(rail(page).locator('.keyword-slug')).toHaveText(['/thought']);

    // Opening it again from the sidebar locks it.
    await railEntry(page, 'thought').click();
    await expect(page.getByRole('button', { name: 'Activate editing' })).toBeVisible();
  });
});

test.describe('notebooks and files', () => {
  test('notebooks are listed in character code order', async ({ page }) => {
    await openJournal(page, { notebooks: { worklog: '', 'work-log': '', idea: '' } });
    const list = rail(page).locator('.rail-section', { hasText: 'Notebooks' }).locator('.nav-item');
    await expect(list).toHaveText(['idea', 'work-log', 'worklog']);
  });

  test('without the host the files section explains local storage', async ({ page }) => {
    await openJournal(page, {});
    await expect(rail(page)).toContainText('Notebooks appear after a registered /name is filed.');
    await expect(rail(page).locator('.rail-files .rail-empty')).toHaveText(
      'This browser keeps pages in localStorage. The desktop app saves markdown in Documents/Dovrel.',
    );
    await expect(rail(page).locator('.rail-error')).toHaveCount(0);
    await expect(rail(page).locator('.rail-actions button')).toHaveText([
      'Settings',
      'Print',
      'Export markdown',
      'Import markdown',
    ]);
  });
});
