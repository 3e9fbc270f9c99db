import { expect, test, type Page } from '@playwright/test';
import { expectRailOpen, openJournal, railEntry, storedJournal } from './shellSupport';

const LAMPS =
  '2025-03-01 — buy a lamp\n\tfrom the market\n\n' +
  '2025-03-02 — the Lamp is bright\n\n' +
  '2025-03-03 — LAMP and a.c plug [x]*\n\n';

const surface = (page: Page) => page.locator('.notebook-face');
const search = (page: Page) => page.getByRole('searchbox', { name: 'Search this notebook' });
const hint = (page: Page) => page.locator('.hint');

async function openLamps(page: Page, storage: Record<string, string> = {}) {
  await openJournal(page, { keywords: ['idea'], notebooks: { idea: LAMPS } }, { storage });
  await railEntry(page, 'idea').click();
}

/** The tab size of the surface and of the hit layer's block, in pixels. */
async function tabSizes(page: Page): Promise<{ face: string; hits: string | null }> {
  return page.evaluate(() => {
    const hits = document.querySelector('.notebook-hits');
    return {
      face: getComputedStyle(document.querySelector('.notebook-face')!).tabSize,
      hits: hits === null ? null : getComputedStyle(hits).tabSize,
    };
  });
}

/** The width of a text in the surface's font, measured the way a user would see it. */
async function widthInSurface(page: Page, text: string): Promise<number> {
  return page.evaluate((t) => {
    const face = document.querySelector('.notebook-face')!;
    const span = document.createElement('span');
    const style = getComputedStyle(face);
    span.style.fontFamily = style.fontFamily;
    span.style.fontSize = style.fontSize;
    span.style.fontWeight = style.fontWeight;
    span.style.fontStyle = style.fontStyle;
    span.style.letterSpacing = style.letterSpacing;
    span.style.fontKerning = style.fontKerning;
    span.style.fontVariantLigatures = style.fontVariantLigatures;
    span.style.whiteSpace = 'pre';
    span.textContent = t;
    document.body.appendChild(span);
    const width = Math.round(span.getBoundingClientRect().width);
    span.remove();
    return width;
  }, text);
}

test.describe('a notebook', () => {
  test('is read-only until editing is activated, and a click closes the sidebar', async ({
    page,
  }) => {
    await openLamps(page);
    await expect(page.locator('.mast .kicker')).toHaveText('Notebook');
    await expect(page.locator('.mast h1')).toHaveText('idea');
    await expect(page.locator('.hint-inline')).toHaveText('/idea');
    await expect(hint(page)).toHaveText('This notebook is read-only until you activate editing.');
    const locked = page.getByRole('textbox', { name: 'Notebook idea (read only)' });
    await expect(locked).toHaveValue(LAMPS);
    await expectRailOpen(page, true);

    await locked.click();
    await expectRailOpen(page, false);
    await page.keyboard.type('typed while locked');
    await page.keyboard.press('Backspace');
    await expect(locked).toHaveValue(LAMPS);
    expect((await storedJournal(page)).notebooks.idea).toBe(LAMPS);

    await page.getByRole('button', { name: 'Activate editing' }).click();
    await expect(hint(page)).toHaveText(
      'Editing this notebook does not change the journal. New clips still append at the bottom.',
    );
    const open = page.getByRole('textbox', { name: 'Notebook idea', exact: true });
    await open.press('ControlOrMeta+End');
    await page.keyboard.type('a note');
    await expect(open).toHaveValue(`${LAMPS}a note`);
    const stored = await storedJournal(page);
    expect(stored.notebooks.idea).toBe(`${LAMPS}a note`);
    expect(stored.journals).toEqual({});

    await page.getByRole('button', { name: 'Lock' }).click();
    await expect(page.getByRole('textbox', { name: 'Notebook idea (read only)' })).toBeVisible();
  });

  test('search marks every letter case of the query, taken literally', async ({ page }) => {
    await openLamps(page);
    const marks = page.locator('.notebook-hits .search-hit');
    const container = page.locator('.notebook-search');
    await expect(container).toHaveClass(/\bplain\b/);
    await expect(page.locator('.notebook-layer')).toHaveCount(0);

    for (const [query, found] of [
      ['lamp', ['lamp', 'Lamp', 'LAMP']],
      ['  LAMP ', ['lamp', 'Lamp', 'LAMP']],
      ['a.c', ['a.c']],
      ['[x]*', ['[x]*']],
      ['\tfrom', ['\tfrom']],
    ] as const) {
      await search(page).fill(query);
      await expect(marks, query).toHaveText([...found]);
      await expect(container).not.toHaveClass(/\bplain\b/);
      await expect(surface(page)).toHaveClass(/\bnotebook-face-over\b/);
      await expect(page.locator('.notebook-layer')).toHaveAttribute('aria-hidden', 'true');
      await expect(page.locator('.notebook-hits')).toHaveText(`${LAMPS}\n`, {
        useInnerText: false,
      });
    }

    // Blanks only: no search at all.
    await search(page).fill('   ');
    await expect(page.locator('.notebook-layer')).toHaveCount(0);
    await expect(container).toHaveClass(/\bplain\b/);
    await expect(surface(page)).toBeVisible();
    await expect(surface(page)).not.toHaveClass(/\bnotebook-face-over\b/);
  });

  test('a query that is not found leaves only the status line until it changes', async ({
    page,
  }) => {
    await openLamps(page);
    await search(page).fill('  a*c ');
    const status = page.getByRole('status').filter({ hasText: 'No matches' });
    await expect(status).toHaveText('No matches for “a*c”.');
    await expect(status).toHaveClass('notebook-empty');
    await expect(surface(page)).toBeHidden();
    await expect(page.locator('.notebook-layer')).toHaveCount(0);

    await search(page).fill('');
    await expect(status).toHaveCount(0);
    await expect(surface(page)).toBeVisible();

    // Every navigation clears the search.
    await search(page).fill('chair');
    await railEntry(page, 'idea').click();
    await expect(search(page)).toHaveValue('');
  });

  test('hidden log dates strip the prefixes, narrow the tab and survive a reload', async ({
    page,
  }) => {
    await openLamps(page);
    const wide = await tabSizes(page);
    expect(wide.face).toBe(`${await widthInSurface(page, '2025-03-01 — ')}px`);

    await page.getByRole('button', { name: 'Hide log dates' }).click();
    await expect(hint(page)).toHaveText('Log dates are hidden.');
    await expect(surface(page)).toHaveValue(
      'buy a lamp\n\tfrom the market\n\nthe Lamp is bright\n\nLAMP and a.c plug [x]*\n\n',
    );
    const narrow = await tabSizes(page);
    expect(narrow.face).toBe(`${await widthInSurface(page, '  ')}px`);
    await search(page).fill('lamp');
    await expect(page.locator('.notebook-hits .search-hit')).toHaveCount(3);
    expect((await tabSizes(page)).hits).toBe(narrow.face);
    expect(await page.evaluate(() => localStorage.getItem('dovrel.hide-notebook-log-dates'))).toBe(
      '1',
    );

    await page.reload();
    await page.evaluate(() => document.fonts.ready);
    await railEntry(page, 'idea').click();
    await expect(page.getByRole('button', { name: 'Show log dates' })).toBeVisible();
    await expect(surface(page)).toHaveValue(/^buy a lamp/);

    // Editing brings the dates and the wide tab back at once.
    await page.getByRole('button', { name: 'Activate editing' }).click();
    await expect(hint(page)).toHaveText('Log dates show while editing. Lock to hide them again.');
    await expect(surface(page)).toHaveValue(LAMPS);
    await expect.poll(async () => (await tabSizes(page)).face).toBe(wide.face);
    expect((await storedJournal(page)).notebooks.idea).toBe(LAMPS);

    await page.getByRole('button', { name: 'Lock' }).click();
    await page.getByRole('button', { name: 'Show log dates' }).click();
    await expect(hint(page)).toHaveText('This notebook is read-only until you activate editing.');
    expect(
      await page.evaluate(() => localStorage.getItem('dovrel.hide-notebook-log-dates')),
    ).toBeNull();
  });

  test('a notebook without entries takes its tab from a placeholder date', async ({ page }) => {
    await openJournal(page, { notebooks: { empty: '' } });
    await railEntry(page, 'empty').click();
    const sizes = await tabSizes(page);
    expect(sizes.face).toBe(`${await widthInSurface(page, '0000-00-00 — ')}px`);
  });

  test('the tab is measured again once the writing font has loaded', async ({ page }) => {
    // The writing font arrives only once the tab was measured without it, however slow the
    // machine is.
    let releaseFont = () => {};
    const fontHeld = new Promise<void>((resolve) => (releaseFont = resolve));
    await page.route('**/fraunces-*-normal-*.woff2', async (route) => {
      await fontHeld;
      await route.continue();
    });
    await openJournal(page, { notebooks: { idea: LAMPS } }, { waitForFonts: false });
    await railEntry(page, 'idea').click();
    const early = await tabSizes(page);
    expect(await page.evaluate(() => document.fonts.check('21px "Fraunces Variable"'))).toBe(false);
    releaseFont();
    await page.evaluate(() => document.fonts.ready);
    const loaded = `${await widthInSurface(page, '2025-03-01 — ')}px`;
    expect(loaded).not.toBe(early.face);
    await expect.poll(async () => (await tabSizes(page)).face).toBe(loaded);
  });
});
