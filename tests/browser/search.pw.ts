import { expect, test, type Page } from '@playwright/test';
import { dayFace, heading, openJournal, rail, type SeedState } from './shellSupport';

/** A small journal: a few days up to today (2025-03-14, a Friday), a future day, two notebooks. */
const JOURNAL: SeedState = {
  journals: {
    '2025-03-14': 'Today I walked.',
    '2025-03-12': 'Bought a red Lamp at the market.\nThe lamp is bright.',
    '2025-03-10': 'A lamp, a walk, a red door.',
    '2025-02-01': 'Rain all day.\n\n(notes) 1+1=2 and a.b',
    '2024-05-03': 'Spring cleaning.',
    '2025-03-20': 'a lamp from the future',
  },
  keywords: ['idea', 'work'],
  notebooks: {
    work: '2025-03-01 — fix the lamp\n',
    idea: '2025-03-02 — a red kite\n',
  },
};

function searchField(page: Page) {
  return page.getByRole('combobox', { name: 'Search the journal' });
}

function results(page: Page) {
  return page.getByRole('listbox', { name: 'Search results' }).getByRole('option');
}

async function search(page: Page, query: string) {
  await page.keyboard.press('Control+K');
  await expect(searchField(page)).toBeFocused();
  await searchField(page).fill(query);
}

/** The selected text of the focused writing surface. */
function selectedText(page: Page) {
  return page.evaluate(() => {
    const face = document.activeElement as HTMLTextAreaElement;
    return face.value.slice(face.selectionStart, face.selectionEnd);
  });
}

test.describe('searching the journal', () => {
  test('lists the days holding every word, newest first, then the notebooks, hits marked', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL);
    await search(page, 'lamp');
    await expect(results(page)).toHaveText([
      /^Wednesday, March 12, 2025Bought a red Lamp at the market\.$/,
      /^Monday, March 10, 2025A lamp, a walk, a red door\.$/,
      /^Notebook work2025-03-01 — fix the lamp$/,
    ]);
    await expect(results(page).first().locator('mark.search-hit')).toHaveText(['Lamp']);
    await expect(
      page.getByRole('dialog', { name: 'Search the journal' }).getByRole('status'),
    ).toHaveText('2 days and 1 notebook entry');

    await searchField(page).fill('RED lamp');
    await expect(results(page)).toHaveCount(2);
    await expect(results(page).first().locator('mark')).toHaveText(['red', 'Lamp']);

    await searchField(page).fill('"red door"');
    await expect(results(page)).toHaveText([/March 10, 2025/]);
    await expect(results(page).first().locator('mark')).toHaveText(['red door']);

    await searchField(page).fill('red "lamp at"');
    await expect(results(page)).toHaveText([/March 12, 2025/]);
  });

  test('takes every character literally and says when nothing matches', async ({ page }) => {
    await openJournal(page, JOURNAL);
    await search(page, '(notes) 1+1');
    await expect(results(page)).toHaveText([/^Saturday, February 1, 2025/]);
    await searchField(page).fill('a.b');
    await expect(results(page)).toHaveCount(1);
    await searchField(page).fill('l.mp');
    await expect(results(page)).toHaveCount(0);
    await expect(
      page.getByRole('dialog', { name: 'Search the journal' }).getByRole('status'),
    ).toHaveText('No matches for “l.mp”.');
    // The future day holds "future", but is never offered.
    await searchField(page).fill('future');
    await expect(results(page)).toHaveCount(0);
  });

  test('arrows and Enter open the day with the first hit selected and in view', async ({
    page,
  }) => {
    const long = `${'Filler line.\n'.repeat(120)}Here is the hidden treasure.\n${'More.\n'.repeat(40)}`;
    await openJournal(page, { journals: { ...JOURNAL.journals, '2025-03-05': long } });
    await search(page, 'treasure');
    await expect(results(page)).toHaveCount(1);
    await page.keyboard.press('Enter');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(heading(page)).toHaveText('Wednesday, March 5');
    await expect(dayFace(page)).toBeFocused();
    expect(await selectedText(page)).toBe('treasure');
    // The surface scrolls to the hit, which the engine may do with the next frame.
    await expect
      .poll(() =>
        dayFace(page).evaluate((face: HTMLTextAreaElement) => {
          return face.scrollTop > 0 && face.scrollHeight > face.clientHeight;
        }),
      )
      .toBe(true);

    await search(page, 'lamp');
    await page.keyboard.press('ArrowDown');
    await expect(results(page).nth(1)).toHaveAttribute('aria-selected', 'true');
    await expect(searchField(page)).toHaveAttribute('aria-activedescendant', 'search-result-1');
    // The last result stays chosen at the end of the list.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await expect(results(page).nth(0)).toHaveAttribute('aria-selected', 'true');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect(heading(page)).toHaveText('Monday, March 10');
    expect(await selectedText(page)).toBe('lamp');
  });

  test('a click opens a notebook with the hit selected, also with log dates hidden', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL, {
      storage: { 'dovrel.hide-notebook-log-dates': '1' },
    });
    await search(page, 'kite');
    await results(page).first().click();
    await expect(heading(page)).toHaveText('idea');
    const face = page.getByRole('textbox', { name: 'Notebook idea (read only)' });
    await expect(face).toBeFocused();
    expect(await selectedText(page)).toBe('kite');
  });

  test('a result shows the line holding every word, and each notebook entry is a result that opens at it', async ({
    page,
  }) => {
    await openJournal(page, {
      journals: { '2025-03-12': 'a red door\nthe lamp\nthe red lamp by the door\n' },
      keywords: ['idea'],
      notebooks: {
        idea: '2025-03-01 — a red kite\n\n2025-03-02 — a lamp\n\n2025-03-03 — the red lamp\n\n',
      },
    });
    await search(page, 'lamp red');
    await expect(results(page)).toHaveText([
      /^Wednesday, March 12, 2025the red lamp by the door$/,
      /^Notebook idea2025-03-03 — the red lamp$/,
    ]);
    await searchField(page).fill('lamp');
    await expect(results(page)).toHaveText([
      /March 12, 2025the lamp$/,
      /^Notebook idea2025-03-02 — a lamp$/,
      /^Notebook idea2025-03-03 — the red lamp$/,
    ]);
    await expect(
      page.getByRole('dialog', { name: 'Search the journal' }).getByRole('status'),
    ).toHaveText('1 day and 2 notebook entries');
    await results(page).nth(2).click();
    await expect(heading(page)).toHaveText('idea');
    const selection = await page.evaluate(() => {
      const face = document.activeElement as HTMLTextAreaElement;
      return [face.selectionStart, face.value.slice(face.selectionStart, face.selectionEnd)];
    });
    expect(selection).toEqual([
      '2025-03-01 — a red kite\n\n2025-03-02 — a lamp\n\n2025-03-03 — the red '.length,
      'lamp',
    ]);
  });

  test('Escape closes the search and puts the caret back where it was', async ({ page }) => {
    await openJournal(page, JOURNAL);
    await dayFace(page).click();
    await dayFace(page).evaluate((face: HTMLTextAreaElement) => face.setSelectionRange(6, 6));
    await search(page, 'lamp');
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(dayFace(page)).toBeFocused();
    await page.keyboard.type('X');
    await expect(dayFace(page)).toHaveValue('Today XI walked.');
    await expect(heading(page)).toHaveText(/Friday, March 14/);
  });

  test('the sidebar entry opens the search, and the day being typed is searched as shown', async ({
    page,
  }) => {
    await openJournal(page, JOURNAL);
    await dayFace(page).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Then zebras.');
    await page.getByRole('button', { name: 'Show sidebar' }).click();
    await rail(page).getByRole('button', { name: 'Search the journal' }).click();
    await expect(searchField(page)).toBeFocused();
    await page.keyboard.type('zebras');
    await expect(results(page)).toHaveText([
      /^Friday, March 14, 2025Today I walked\. Then zebras\.$/,
    ]);
  });

  test('a typed date is offered first; a future or unreal date is not', async ({ page }) => {
    await openJournal(page, JOURNAL);
    for (const typed of ['2024-05-03', 'May 3 2024', '3 May']) {
      await search(page, typed);
      await expect(results(page).first()).toHaveText(
        /^Go to Friday, May 3, 2024Spring cleaning\.$/,
      );
      await page.keyboard.press('Escape');
    }
    await search(page, 'March 1');
    await expect(results(page).first()).toHaveText(
      /^Go to Saturday, March 1, 2025Nothing written on this day yet\.$/,
    );
    await searchField(page).fill('2025-03-20');
    await expect(results(page)).toHaveCount(0);
    await searchField(page).fill('2025-02-30');
    await expect(results(page)).toHaveCount(0);
    await searchField(page).fill('2025-03-01');
    // The date is offered, and the notebook entry dated that day follows it.
    await expect(results(page)).toHaveText([/^Go to Saturday, March 1, 2025/, /^Notebook work/]);
    await page.keyboard.press('Enter');
    await expect(heading(page)).toHaveText('Saturday, March 1');
  });

  test('a long list draws the results in view, keeps the chosen one, and starts over at the top', async ({
    page,
  }) => {
    const journals: Record<string, string> = {};
    for (let day = 1; day <= 28; day++) {
      for (const month of ['01', '02'])
        journals[`2025-${month}-${String(day).padStart(2, '0')}`] = 'same words';
    }
    await openJournal(page, { journals });
    await search(page, 'same');
    const dialog = page.getByRole('dialog', { name: 'Search the journal' });
    await expect(dialog.getByRole('status')).toHaveText('56 days');
    await expect(results(page).first()).toHaveText(/^Friday, February 28, 2025/);
    expect(await results(page).count()).toBeLessThan(20);

    // The keys move the choice out of the first screen: it is drawn, in view, and named.
    for (let i = 0; i < 2; i++) await page.keyboard.press('PageDown');
    const chosen = page.locator('#search-result-16');
    await expect(chosen).toHaveAttribute('aria-selected', 'true');
    await expect(chosen).toHaveText(/^Wednesday, February 12, 2025/);
    await expect(chosen).toHaveAttribute('aria-posinset', '17');
    await expect(chosen).toHaveAttribute('aria-setsize', '56');
    await expect(chosen).toBeInViewport();
    await expect(searchField(page)).toHaveAttribute('aria-activedescendant', 'search-result-16');

    // Scrolled to the end, the oldest day is drawn; the chosen one stays for the field to point at.
    await page.locator('.search-results').evaluate((list) => (list.scrollTop = list.scrollHeight));
    await expect(results(page).last()).toHaveText(/^Wednesday, January 1, 2025/);
    await expect(results(page).last()).toBeInViewport();
    await expect(chosen).toHaveAttribute('aria-selected', 'true');
    expect(await results(page).count()).toBeLessThan(20);

    // A changed query starts again with its first result at the top.
    await page.keyboard.type(' words');
    await expect(results(page).first()).toHaveText(/^Friday, February 28, 2025/);
    await expect(results(page).first()).toBeInViewport();
    await expect(results(page).first()).toHaveAttribute('aria-selected', 'true');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('PageDown');
    await page.keyboard.press('Enter');
    await expect(heading(page)).toHaveText('Thursday, February 20');
  });
});
