import { expect, test, type Page } from '@playwright/test';
import { charBox, marked, openAt, openDay, styledRuns } from './editorSupport';

const KEYWORDS = ['idea', 'work-log', 'reading'];

function menu(page: Page) {
  return page.getByRole('listbox', { name: 'Files' });
}

function options(page: Page) {
  return menu(page).getByRole('option');
}

async function expectActive(page: Page, slug: string): Promise<void> {
  await expect(menu(page).getByRole('option', { selected: true })).toHaveText(
    new RegExp(`^/${slug}`),
  );
}

test.describe('the keyword menu', () => {
  test('opens under a slash at a line start, lists matches and closes at a blank', async ({
    page,
  }) => {
    await openDay(page, { text: '', keywords: KEYWORDS });
    await page.keyboard.type('/');
    await expect(menu(page)).toBeVisible();
    await expect(menu(page)).toContainText('File this thought');
    await expect(options(page)).toHaveText(['/ideaidea', '/work-logwork log', '/readingreading']);
    await expect(page.locator('.highlight .pending')).toHaveText('/');
    // The menu stands just under the slash.
    const slash = await charBox(page, 0);
    const box = (await menu(page).boundingBox())!;
    expect(box.y).toBeCloseTo(slash.bottom + 6, -1);
    expect(box.x).toBeCloseTo(Math.max(12, slash.left), 0);

    await page.keyboard.type('log');
    await expect(options(page)).toHaveText(['/work-logwork log']);
    await page.keyboard.press('Space');
    await expect(menu(page)).toHaveCount(0);
    expect(await styledRuns(page)).toEqual([]);
  });

  test('says what to do when nothing matches, and then Enter is a plain line feed', async ({
    page,
  }) => {
    await openDay(page, { text: '', keywords: [] });
    await page.keyboard.type('/');
    await expect(menu(page).locator('.slash-empty')).toHaveText(
      'Add a keyword in the sidebar first.',
    );
    await page.keyboard.type('x');
    await expect(menu(page).locator('.slash-empty')).toHaveText(
      'No matching keyword. Add names in the sidebar.',
    );
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe('/x\n|');
  });

  test('arrows wrap round the list and typing makes the first item active again', async ({
    page,
  }) => {
    await openDay(page, { text: '', keywords: KEYWORDS });
    await page.keyboard.type('/');
    await expectActive(page, 'idea');
    await page.keyboard.press('ArrowUp');
    await expectActive(page, 'reading');
    await page.keyboard.press('ArrowDown');
    await expectActive(page, 'idea');
    await page.keyboard.press('ArrowDown');
    await expectActive(page, 'work-log');
    await page.keyboard.type('i');
    await expectActive(page, 'idea');
    await page.keyboard.press('ArrowDown');
    await expectActive(page, 'reading');
    await page.keyboard.press('Backspace');
    await expectActive(page, 'idea');
  });

  test('Escape removes only the slash and the query before the caret', async ({ page }) => {
    await openAt(page, 'see /wo|rk now', { keywords: KEYWORDS });
    await expect(menu(page)).toBeVisible();
    await page.keyboard.press('Escape');
    expect(await marked(page)).toBe('see |rk now');
    await expect(menu(page)).toHaveCount(0);
  });

  test('a pick in the middle of a line puts the token on a line of its own', async ({ page }) => {
    await openAt(page, 'buy /re| later', { keywords: KEYWORDS });
    await page.keyboard.press('Enter');
    expect(await marked(page)).toBe('buy \n/reading | later');
    await expect(menu(page)).toHaveCount(0);
    await page.keyboard.type('x');
    expect(await styledRuns(page)).toEqual(['token:/reading', 'clip:x later']);
  });

  test('Tab picks the active item; at a line start no line feed is added', async ({ page }) => {
    await openAt(page, 'a\n/|', { keywords: KEYWORDS });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Tab');
    expect(await marked(page)).toBe('a\n/work-log |');
  });

  test('the pointer makes an option active and picks it without taking the focus', async ({
    page,
  }) => {
    await openAt(page, 'x /', { keywords: KEYWORDS });
    await page.keyboard.press('End');
    const reading = options(page).nth(2);
    await reading.hover();
    await expectActive(page, 'reading');
    await reading.click();
    await expect(page.locator('.editor-face')).toBeFocused();
    expect(await marked(page)).toBe('x \n/reading |');
  });

  test('a slash right after a word opens no menu', async ({ page }) => {
    await openDay(page, { text: '', keywords: KEYWORDS });
    await page.keyboard.type('and/or');
    await expect(menu(page)).toHaveCount(0);
    expect(await styledRuns(page)).toEqual([]);
  });

  test('a keyword typed as the last text stays pending until a blank makes it a clip', async ({
    page,
  }) => {
    await openDay(page, { text: '', keywords: KEYWORDS });
    await page.keyboard.type('/idea');
    expect(await styledRuns(page)).toEqual(['pending:/idea']);
    await page.keyboard.press('Escape');
    await page.keyboard.type('/idea');
    // Typing the blank by hand (not through the menu) also makes a clip.
    await page.keyboard.press('End');
    await page.keyboard.insertText(' ');
    await page.keyboard.type('lamp');
    expect(await styledRuns(page)).toEqual(['token:/idea', 'clip:lamp']);
  });
});
