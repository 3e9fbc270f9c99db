import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { charBox, filedKey, openDay, select } from './editorSupport';
import { TODAY, openJournal, railEntry } from './shellSupport';

const JOURNAL = {
  keywords: ['idea', 'work-log'],
  journals: {
    [TODAY]: '/idea a lamp for the desk\n\nplain words',
    '2025-03-10': '/idea filed\n\n',
    '2024-12-31': 'last year',
  },
  notebooks: { idea: '2025-03-10 — filed\n\n2025-03-12 — a lamp\n\tand a shade\n\n' },
  filed: ['2025-03-10\nidea\nfiled'],
};

/** The paper's colour in each theme. */
const PAPER = { light: 'rgb(243, 239, 228)', dark: 'rgb(33, 29, 25)' } as const;

/** The serious and critical findings on the page as it stands, one line each. */
async function seriousFindings(page: Page): Promise<string[]> {
  const results = await new AxeBuilder({ page }).analyze();
  return results.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} ${n.failureSummary ?? ''}`));
}

/**
 * The contrast of every text drawn by the elements a selector matches (or of a surface's
 * placeholder), against the background they sit on: the colours of their ancestors composed
 * down to the first opaque one. The axe check cannot judge these texts, since the transparent
 * writing surface lies over them; it reports them as needing review.
 */
async function contrasts(page: Page, selector: string, pseudo?: '::placeholder') {
  return page.locator(selector).evaluateAll((elements, pseudo) => {
    type Rgba = [number, number, number, number];
    const parse = (text: string): Rgba => {
      const [r = 0, g = 0, b = 0, a = 1] = (text.match(/[\d.]+/g) ?? []).map(Number);
      return [r, g, b, text.startsWith('rgba') ? a : 1];
    };
    const over = (top: Rgba, below: Rgba): Rgba => {
      const mix = (i: number) => top[i]! * top[3] + below[i]! * (1 - top[3]);
      return [mix(0), mix(1), mix(2), 1];
    };
    const luminance = (c: Rgba) => {
      const channel = (v: number) => {
        const s = v / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    };
    return elements.map((element) => {
      const layers: Rgba[] = [];
      for (let at: Element | null = element; at !== null; at = at.parentElement) {
        const background = parse(getComputedStyle(at).backgroundColor);
        if (background[3] > 0) layers.push(background);
        if (background[3] === 1) break;
      }
      const ground = layers.reduceRight<Rgba>((below, top) => over(top, below), [0, 0, 0, 1]);
      const text = over(parse(getComputedStyle(element, pseudo).color), ground);
      const [light, dark] = [luminance(text), luminance(ground)].sort((a, b) => b - a);
      return {
        text: pseudo ?? element.textContent,
        ratio: Math.round(((light! + 0.05) / (dark! + 0.05)) * 100) / 100,
      };
    });
  }, pseudo ?? null);
}

/** Expects at least one match, each reaching 4.5:1. */
function expectReadable(found: { text: string | null; ratio: number }[]) {
  expect(found.length).toBeGreaterThan(0);
  for (const { text, ratio } of found) expect(ratio, `${text}`).toBeGreaterThanOrEqual(4.5);
}

// Every check runs in both themes: the system's light and dark preference, which the page follows
// unless the reader chose a theme.
for (const colorScheme of ['light', 'dark'] as const) {
  test.describe(`accessibility, ${colorScheme}`, () => {
    // A full check of a page takes several seconds, more on a busy machine.
    test.describe.configure({ timeout: 120_000 });
    test.use({ colorScheme });
    test('a journal day', async ({ page }) => {
      await openJournal(page, JOURNAL);
      // The page does follow the theme asked for.
      await expect(page.locator('.desk')).toHaveCSS('background-color', PAPER[colorScheme]);
      expect(await seriousFindings(page)).toEqual([]);
    });

    test('the page foot, on this day and the settings dialog', async ({ page }) => {
      await openJournal(page, {
        ...JOURNAL,
        journals: { ...JOURNAL.journals, '2024-03-14': 'then' },
      });
      await expect(page.locator('.on-this-day a')).toHaveText(['2024']);
      await expect(page.locator('.word-count')).toHaveText(/words/);
      expect(await seriousFindings(page)).toEqual([]);
      expectReadable(await contrasts(page, '.on-this-day a, .word-count'));
      await page.keyboard.press('ControlOrMeta+,');
      await expect(page.getByRole('dialog', { name: 'Settings' })).toBeVisible();
      expect(await seriousFindings(page)).toEqual([]);
      expectReadable(await contrasts(page, '.settings-panel label, .settings-panel legend'));
    });

    test('a notebook with search hits and one with none', async ({ page }) => {
      await openJournal(page, JOURNAL);
      await railEntry(page, 'idea').click();
      await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
      await expect(page.locator('.search-hit').first()).toBeVisible();
      expect(await seriousFindings(page)).toEqual([]);
      expectReadable(await contrasts(page, '.search-hit'));
      await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('chair');
      await expect(page.getByRole('status').filter({ hasText: 'No matches' })).toBeVisible();
      expect(await seriousFindings(page)).toEqual([]);
    });

    test('the narrow drawer, open and closed', async ({ page }) => {
      await page.setViewportSize({ width: 800, height: 700 });
      await openJournal(page, JOURNAL);
      expect(await seriousFindings(page)).toEqual([]);
      await page.getByRole('button', { name: 'Show sidebar' }).click();
      await expect(page.locator('aside.rail.open')).toBeVisible();
      await page.getByRole('button', { name: '/idea' }).click();
      expect(await seriousFindings(page)).toEqual([]);
    });

    test('texts under the writing surface: clips, a slash being typed, a clip in editing', async ({
      page,
    }) => {
      const text = 'before\n/idea buy a lamp\nafter\n/idea a shade\n';
      await openDay(page, { text, filed: [filedKey('idea', 'buy a lamp')] });
      await select(page, text.length);
      await page.keyboard.type('/wo');
      expectReadable(await contrasts(page, '.highlight .token, .highlight .clip'));
      expectReadable(await contrasts(page, '.highlight .pending'));
      const lamp = await charBox(page, text.indexOf('lamp'));
      await page.mouse.dblclick(lamp.left + 2, lamp.top + lamp.height / 2);
      expectReadable(await contrasts(page, '.highlight .editing'));
      expectReadable(await contrasts(page, '.clip-editing-note'));

      await page.getByRole('button', { name: 'Previous day' }).click();
      expectReadable(await contrasts(page, '.editor-face', '::placeholder'));
    });
  });
}
