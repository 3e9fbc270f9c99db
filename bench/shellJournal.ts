// Shell benchmark: how long a key press takes to reach the screen in a long journal (ten years of
// days, 50 notebooks, a month of the day tree open), with the sidebar closed (as a click in the
// text leaves it) and open, next to the same typing in a journal of one day.
//
//   npx tsx bench/shellJournal.ts [--keys N]
//
// Chromium (Playwright) against a Vite build of the page in local storage mode. Every figure is
// the time from the key event to the end of the next frame (bench/typingKeyToFrame.ts).
import type { Browser } from '@playwright/test';
import { addDays, todayKey } from '../model/calendar';
import type { JournalState } from '../model/state';
import { openBuiltPage } from './builtPageInChromium';
import { installKeyToFrame } from './typingKeyToFrame';

const PORT = 4392;
const KEYS = Number(process.argv[process.argv.indexOf('--keys') + 1]) || 150;
const WARM_UP = 20;
const TYPED = 'the lamp by the window is bright ';

function journal(days: number): JournalState {
  const today = todayKey();
  const journals: Record<string, string> = { [today]: 'Today.' };
  for (let i = 1; i < days; i += 1) journals[addDays(today, -i)] = `Words of day ${i}.\n`;
  const notebooks: Record<string, string> = {};
  for (let i = 0; i < 50; i += 1) notebooks[`notebook-${i}`] = `2020-01-01 — entry ${i}\n\n`;
  return { version: 2, journals, keywords: Object.keys(notebooks), notebooks, filed: [] };
}

async function measure(
  browser: Browser,
  state: JournalState,
  sidebarOpen: boolean,
): Promise<number[]> {
  const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
  await page.addInitScript((stored) => {
    localStorage.clear();
    localStorage.setItem('dovrel.v2', stored);
  }, JSON.stringify(state));
  await page.goto(`http://127.0.0.1:${PORT}/`);
  await page.waitForSelector('.editor-face');
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.locator('.journal-tree summary').first().click();
  await page.locator('.journal-tree details details summary').first().click();
  // A click in the text closes the sidebar, as it does for the user.
  await page.locator('.editor-face').click();
  if (sidebarOpen) await page.getByRole('button', { name: 'Show sidebar' }).click();
  await page.locator('.editor-face').focus();
  await page.keyboard.press('ControlOrMeta+End');
  await page.evaluate(`(${installKeyToFrame.toString()})()`);
  for (let i = 0; i < WARM_UP + KEYS; i += 1) {
    await page.keyboard.type(TYPED.charAt(i % TYPED.length));
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(200);
  const samples = await page.evaluate(() => window.__keyToFrame ?? []);
  await page.close();
  return samples.slice(WARM_UP);
}

function line(name: string, samples: readonly number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return `${name.padEnd(34)} median ${at(0.5).toFixed(1).padStart(6)} ms   p99 ${at(0.99).toFixed(1).padStart(6)} ms`;
}

async function run(): Promise<void> {
  const page = await openBuiltPage(PORT);
  const browser = page.browser;
  try {
    console.log(`Chromium ${browser.version()}, ${KEYS} keys, key event to end of next frame`);
    for (const open of [false, true]) {
      const sidebar = open ? 'sidebar open' : 'sidebar closed';
      console.log(line(`one day, ${sidebar}`, await measure(browser, journal(1), open)));
      console.log(line(`3,650 days, ${sidebar}`, await measure(browser, journal(3650), open)));
    }
  } finally {
    await page.close();
  }
}

await run();
