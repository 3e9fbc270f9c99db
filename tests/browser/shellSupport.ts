import { expect, type Locator, type Page } from '@playwright/test';

/** The day the browser tests treat as today (local time), a Friday. */
export const TODAY = '2025-03-14';

/** The journal as stored in local storage, with only the members a test cares about. */
export interface SeedState {
  readonly journals?: Record<string, string>;
  readonly keywords?: readonly string[];
  readonly notebooks?: Record<string, string>;
  readonly filed?: readonly string[];
}

/** The stored form of a seed. */
export function storedState(seed: SeedState): string {
  return JSON.stringify({
    version: 2,
    journals: seed.journals ?? {},
    keywords: seed.keywords ?? [],
    notebooks: seed.notebooks ?? {},
    filed: seed.filed ?? [],
  });
}

export interface OpenOptions {
  /** The local moment the page's clock stands still at; today at ten in the morning by default. */
  readonly now?: Date;
  /** Extra local storage entries, set once before the first load. */
  readonly storage?: Record<string, string>;
  /**
   * Whether to wait for the page's fonts before going on; true by default. Without, the page's
   * load event is not waited for either: the page asks for its faces as it starts, so a font held
   * back holds that event back too.
   */
  readonly waitForFonts?: boolean;
}

/**
 * Opens the page on a fixed local day with the journal stored in local storage. The seed is
 * written before the first load only, so a reload shows what the page itself stored.
 */
export async function openJournal(page: Page, seed: SeedState = {}, options: OpenOptions = {}) {
  await page.clock.setFixedTime(options.now ?? new Date(2025, 2, 14, 10, 0, 0));
  await page.addInitScript(
    ({ state, extra }) => {
      if (sessionStorage.getItem('seeded') !== null) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      localStorage.setItem('dovrel.v2', state);
      for (const [key, value] of Object.entries(extra)) localStorage.setItem(key, value);
    },
    { state: storedState(seed), extra: options.storage ?? {} },
  );
  await page.goto('/', { waitUntil: options.waitForFonts === false ? 'domcontentloaded' : 'load' });
  await expect(page.locator('.app')).toBeVisible();
  if (options.waitForFonts !== false) await page.evaluate(() => document.fonts.ready);
}

/** The journal the page keeps in local storage right now. */
export async function storedJournal(page: Page): Promise<Required<SeedState>> {
  const text = await page.evaluate(() => localStorage.getItem('dovrel.v2'));
  return JSON.parse(text ?? '{}') as Required<SeedState>;
}

/** The sidebar panel. */
export function rail(page: Page): Locator {
  return page.locator('aside.rail');
}

/** The day's writing surface, whichever editor draws it. */
export function dayFace(page: Page): Locator {
  return page.locator('.editor textarea');
}

/** The masthead heading. */
export function heading(page: Page): Locator {
  return page.locator('.mast h1');
}

/** A visible sidebar entry (day, notebook) by its text; collapsed tree groups hide theirs. */
export function railEntry(page: Page, name: string | RegExp): Locator {
  return rail(page).locator('.nav-item').filter({ hasText: name, visible: true });
}

/** Waits until the sidebar is open or closed. */
export async function expectRailOpen(page: Page, open: boolean) {
  if (open) await expect(rail(page)).toHaveClass(/\bopen\b/);
  else await expect(rail(page)).not.toHaveClass(/\bopen\b/);
}
