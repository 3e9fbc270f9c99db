import { expect, test } from '@playwright/test';
import { heading, openJournal, rail, railEntry, storedJournal } from './shellSupport';

const FILED = {
  journals: { '2025-03-10': '/idea buy a lamp\n\nmore words\n' },
  keywords: ['idea', 'work'],
  notebooks: { idea: '2025-03-10 — buy a lamp\n\n2025-03-12 — a red lamp\n\n' },
  filed: ['2025-03-10\nidea\nbuy a lamp'],
};

test.describe('keywords a person can manage', () => {
  test('a refused name says why under the field and offers the nearest name that works', async ({
    page,
  }) => {
    await openJournal(page, FILED);
    const field = page.locator('#new-keyword');
    const why = rail(page).locator('#new-keyword-why');
    for (const [typed, said, nearest] of [
      [
        'Work Log',
        'A keyword starts with a letter and holds only letters, digits and single hyphens.',
        'Use /work-log',
      ],
      [
        'con',
        '“con” is a name Windows keeps for a device, so it cannot name a notebook file.',
        'Use /con-2',
      ],
      ['idea', '/idea is a keyword already.', 'Use /idea-2'],
    ] as const) {
      await field.fill(typed);
      await expect(why.locator('p')).toHaveText(said);
      await expect(why.getByRole('button')).toHaveText(nearest);
      await expect(rail(page).getByRole('button', { name: 'Add' })).toBeDisabled();
    }
    await field.fill('Work Log');
    await why.getByRole('button', { name: 'Use /work-log' }).click();
    await expect(field).toHaveValue('work-log');
    await expect(why).toHaveCount(0);
    await expect(field).toBeFocused();
    await page.keyboard.press('Enter');
    await expect
      .poll(async () => (await storedJournal(page)).keywords)
      .toEqual(['idea', 'work', 'work-log']);
    // Letters of other scripts make keywords too.
    await field.fill('Идея');
    await page.keyboard.press('Enter');
    await expect(rail(page).locator('.keyword-slug')).toHaveText([
      '/idea',
      '/work',
      '/work-log',
      '/идея',
    ]);
  });

  test('Remove asks first, then its clips are plain text and its notebook stays', async ({
    page,
  }) => {
    await openJournal(page, FILED);
    await rail(page).locator('.keyword-slug', { hasText: '/idea' }).click();
    await rail(page).getByRole('button', { name: 'Remove /idea' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog).toContainText('Remove /idea?');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect((await storedJournal(page)).keywords).toEqual(['idea', 'work']);

    await rail(page).locator('.keyword-slug', { hasText: '/idea' }).click();
    await rail(page).getByRole('button', { name: 'Remove /idea' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Remove' }).click();
    await expect.poll(async () => (await storedJournal(page)).keywords).toEqual(['work']);
    const stored = await storedJournal(page);
    expect(stored.journals).toEqual(FILED.journals);
    expect(stored.notebooks).toEqual(FILED.notebooks);
    expect(stored.filed).toEqual(FILED.filed);
    await expect(railEntry(page, 'idea')).toBeVisible();
  });

  test('past ten keywords the list is sorted and can be filtered', async ({ page }) => {
    const keywords = [
      'zeta',
      'alpha',
      'mu',
      'beta',
      'kappa',
      'nu',
      'omega',
      'chi',
      'psi',
      'rho',
      'tau',
    ];
    await openJournal(page, { keywords });
    const slugs = rail(page).locator('.keyword-slug');
    await expect(slugs).toHaveText([...keywords].sort().map((k) => `/${k}`));
    await rail(page).getByRole('searchbox', { name: 'Filter keywords' }).fill('a');
    await expect(slugs).toHaveText(['/alpha', '/beta', '/kappa', '/omega', '/tau', '/zeta']);
  });
});

test.describe('a notebook', () => {
  test('Delete notebook asks, keeps a copy, and the notebook goes', async ({ page }) => {
    await openJournal(page, FILED);
    await railEntry(page, 'idea').click();
    await page.getByRole('button', { name: 'Delete notebook' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog).toContainText('Delete the notebook /idea?');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await expect(page.locator('.status-line')).toContainText(
      'Deleted the notebook /idea. A copy was kept',
    );
    await expect.poll(async () => (await storedJournal(page)).notebooks).toEqual({});
    expect((await storedJournal(page)).keywords).toEqual(['idea', 'work']);
    const kept = await page.evaluate(() =>
      Object.keys(localStorage).filter((key) => key.startsWith('dovrel.v2.replaced-')),
    );
    expect(kept).toHaveLength(1);
    await expect(heading(page)).toHaveText(/Friday, March 14/);
  });

  test('its search says n of m and moves with Enter, Shift+Enter and the buttons', async ({
    page,
  }) => {
    const many = Array.from(
      { length: 60 },
      (_, i) => `2025-01-${String((i % 28) + 1).padStart(2, '0')} — entry ${i}\n\n`,
    );
    await openJournal(page, {
      keywords: ['idea'],
      notebooks: {
        idea: `${many.join('')}2025-03-01 — the lamp at the end\n\n2025-03-02 — lamp again\n\n`,
      },
    });
    await railEntry(page, 'idea').click();
    const field = page.getByRole('searchbox', { name: 'Search this notebook' });
    await field.fill('lamp');
    const count = page.locator('.notebook-hit-count');
    await expect(count).toHaveText('1 of 2');
    // The first hit lies far down: it was scrolled into view.
    const face = page.locator('.notebook-face');
    await expect.poll(() => face.evaluate((f) => f.scrollTop)).toBeGreaterThan(0);
    await field.press('Enter');
    await expect(count).toHaveText('2 of 2');
    await field.press('Enter');
    await expect(count).toHaveText('1 of 2');
    await field.press('Shift+Enter');
    await expect(count).toHaveText('2 of 2');
    await page.getByRole('button', { name: 'Previous hit' }).click();
    await expect(count).toHaveText('1 of 2');
    await page.getByRole('button', { name: 'Next hit' }).click();
    await expect(count).toHaveText('2 of 2');
    await expect(page.locator('.search-hit.current')).toHaveCount(1);
    await field.fill('kite');
    await expect(count).toHaveCount(0);
    await expect(
      page.getByRole('status').filter({ hasText: 'No matches for “kite”.' }),
    ).toBeVisible();
  });

  test('a click on an entry’s log date opens its day', async ({ page }) => {
    await openJournal(page, FILED);
    await railEntry(page, 'idea').click();
    const face = page.locator('.notebook-face');
    await face.evaluate((f: HTMLTextAreaElement) => {
      f.focus();
      f.setSelectionRange(3, 3);
      f.click();
    });
    await expect(heading(page)).toHaveText(/Monday, March 10/);
  });
});

test.describe('the sidebar', () => {
  test('the narrow drawer’s toggle never covers what the drawer holds, however far it is scrolled', async ({
    page,
  }) => {
    const keywords = Array.from({ length: 30 }, (_, i) => `word${i}`);
    await page.setViewportSize({ width: 760, height: 560 });
    await openJournal(page, { keywords, notebooks: { word1: '2025-03-01 — a\n\n' } });
    for (const view of ['journal', 'notebook']) {
      if (view === 'notebook') {
        await page.getByRole('button', { name: 'Show sidebar' }).click();
        await railEntry(page, 'word1').click();
      }
      await page.getByRole('button', { name: 'Show sidebar' }).click();
      const toggle = await page.locator('.mast [aria-controls="sidebar"]').boundingBox();
      for (const scroll of [0, 100, 333, 10_000]) {
        await rail(page).evaluate((r, top) => (r.scrollTop = top), scroll);
        // Whatever lies under the toggle's corners is the toggle or the drawer's head.
        const covered = await page.evaluate((box) => {
          const points = [
            [box.x + 2, box.y + 2],
            [box.x + box.width - 2, box.y + box.height - 2],
            [box.x + 2, box.y + box.height - 2],
          ];
          return points.map(([x, y]) => {
            const under = document
              .elementsFromPoint(x!, y!)
              .find((element) => !element.closest('.mast') && element.closest('aside.rail'));
            return under === undefined || under.closest('.rail-head') !== null;
          });
        }, toggle!);
        expect(covered, `${view}, scrolled ${scroll}`).toEqual([true, true, true]);
      }
      await page.getByRole('button', { name: 'Hide sidebar' }).click();
    }
  });

  test('comes back closed, and with the day groups open as they were left', async ({ page }) => {
    await openJournal(page, { journals: { '2025-01-02': 'a day', '2024-12-31': 'older' } });
    const tree = rail(page).locator('.journal-tree');
    await tree.locator(':scope > details').first().locator(':scope > summary').click();
    await tree.locator('details details > summary').first().click();
    await expect(tree.locator('details[open]')).toHaveCount(2);
    await page.getByRole('button', { name: 'Hide sidebar' }).click();
    await page.reload();
    await expect(page.locator('.app')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Show sidebar' })).toBeVisible();
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await expect(tree.locator('details[open] > summary')).toHaveText(['2025', 'March']);
  });
});
