// Typing benchmark: how long a key press takes to reach the screen on a long day (about 100 KB
// with 1,000 filed clips), typed at the end of the text and in its middle, in the journal editor
// and in a bare text area holding the same text in the same engine.
//
//   npx tsx bench/typing.ts [--keys N]
//
// The page is built with Vite into a temporary folder and served from there; Chromium runs it
// through Playwright. Every figure is the time from the key event to the end of the next frame,
// measured inside the page (bench/typingKeyToFrame.ts).
import { chromium, type Page } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build, preview } from 'vite';

const ROOT = resolve(import.meta.dirname, '..');
const PORT = 4391;
const KEYS = Number(process.argv[process.argv.indexOf('--keys') + 1]) || 200;
const WARM_UP = 20;
/** What is typed: words and spaces, never a slash, so no menu opens. */
const TYPED = 'the lamp by the window is bright ';

interface Figures {
  readonly median: number;
  readonly p99: number;
}

function figures(samples: readonly number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number): number =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return { median: at(0.5), p99: at(0.99) };
}

/** Puts the caret at the end of the text, or in the middle at the end of a plain line. */
async function placeCaret(page: Page, where: 'end' | 'middle'): Promise<void> {
  await page.evaluate((at) => {
    const face = document.querySelector<HTMLTextAreaElement>('.editor-face')!;
    face.focus();
    const text = face.value;
    const caret = at === 'end' ? text.length : text.indexOf('\n/', Math.floor(text.length / 2));
    face.setSelectionRange(caret, caret);
    face.blur();
    face.focus();
  }, where);
}

/** Types the keys one at a time, each after the previous one has reached the screen. */
async function typeAndMeasure(page: Page): Promise<number[]> {
  await page.evaluate(() => (window.__keyToFrame!.length = 0));
  for (let i = 0; i < KEYS + WARM_UP; i++) {
    const ch = TYPED[i % TYPED.length]!;
    await page.keyboard.press(ch === ' ' ? 'Space' : ch);
    await page.waitForFunction((n) => window.__keyToFrame!.length >= n, i + 1, { polling: 5 });
    // A pause of a random part of a frame, so presses do not fall in step with the display.
    await page.waitForTimeout(Math.random() * 17);
  }
  const samples = await page.evaluate(() => window.__keyToFrame!.slice());
  return samples.slice(WARM_UP);
}

async function run(): Promise<void> {
  const outDir = mkdtempSync(join(tmpdir(), 'dovrel-typing-'));
  await build({
    configFile: false,
    root: ROOT,
    base: '/',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(ROOT, 'bench/typing.html') } },
  });
  const server = await preview({
    configFile: false,
    root: ROOT,
    logLevel: 'warn',
    build: { outDir },
    preview: { host: '127.0.0.1', port: PORT, strictPort: true },
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  try {
    console.log(`Chromium ${browser.version()}, ${KEYS} keys per case after ${WARM_UP} to warm up`);
    console.log('case            bare median   p99   editor median   p99   ratio');
    for (const where of ['end', 'middle'] as const) {
      const results: Record<string, Figures> = {};
      for (const mode of ['bare', 'editor']) {
        const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
        await page.goto(`http://127.0.0.1:${PORT}/bench/typing.html?mode=${mode}`);
        await page.evaluate(() => document.fonts.ready.then(() => undefined));
        await page.waitForTimeout(500);
        await placeCaret(page, where);
        results[mode] = figures(await typeAndMeasure(page));
        await page.close();
      }
      const bare = results.bare!;
      const editor = results.editor!;
      const f = (n: number): string => n.toFixed(1).padStart(7);
      console.log(
        `typing at ${where.padEnd(6)} ${f(bare.median)} ${f(bare.p99)}   ${f(editor.median)} ${f(editor.p99)}   ${(editor.median / bare.median).toFixed(2)}x`,
      );
    }
  } finally {
    await browser.close();
    await new Promise<void>((done) => server.httpServer.close(() => done()));
    rmSync(outDir, { recursive: true, force: true });
  }
}

await run();
