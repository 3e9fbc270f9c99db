// Typing benchmark: how long a key press takes to reach the screen on a long day (about 100 KB
// with 1,000 filed clips), typed at the end of the text and in its middle, in the journal editor
// and in a bare text area holding the same text in the same engine.
//
//   npx tsx bench/typing.ts [--keys N]                      Chromium only
//   xvfb-run -a npx tsx bench/typing.ts [--keys N]          also WebKitGTK, in the real host
//
// Every figure is the time from the key event to the end of the next frame, measured inside the
// page (bench/typingKeyToFrame.ts). "bare" is a text area with the writing surface's style and no
// handlers, holding the same text, shown in place of the editor in the same page; the two take
// turns, so a change of the machine's load hits both. "app" is the whole page with the shell and
// the store; "editor alone" the editor with an owner that hands every change straight back
// (bench/typingPage.tsx). In Chromium (Playwright) the page is built with Vite into a temporary
// folder; in WebKitGTK the real host (build/host/dovrel, or DOVREL_HOST_BINARY) opens a journal
// folder holding the day, through WebKitWebDriver.
import type { Browser, Page } from '@playwright/test';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { todayKey } from '../model/calendar';
import { emptyState, type JournalState } from '../model/state';
import { stateToFiles } from '../store/folder';
import { hostBinary, startDesktop, type Desktop } from '../tests/desktop/harness';
import { openBuiltPage } from './builtPageInChromium';
import { installKeyToFrame } from './typingKeyToFrame';
import { typingDay, type TypingDay } from './typingDay';

const PORT = 4391;
const KEYS = Number(process.argv[process.argv.indexOf('--keys') + 1]) || 200;
const WARM_UP = 20;
/** Bare and editor take turns this many times, so a change of the machine's load hits both. */
const ROUNDS = 5;
/** What is typed: words and spaces, never a slash, so no menu opens. */
const TYPED = 'the lamp by the window is bright ';

type Where = 'end' | 'middle';

interface Figures {
  readonly median: number;
  readonly p99: number;
}

/** One way of typing into a page and reading its figures. */
interface Typist {
  run(script: string, ...args: unknown[]): Promise<unknown>;
  press(ch: string): Promise<void>;
  pause(ms: number): Promise<void>;
}

function figures(samples: readonly number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number): number =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return { median: at(0.5), p99: at(0.99) };
}

function format(name: string, subject: Figures, bare: Figures): string {
  const f = (n: number): string => n.toFixed(1).padStart(8);
  const ratio = (subject.median / bare.median).toFixed(2);
  return `${name.padEnd(28)} ${f(bare.median)} ${f(bare.p99)}   ${f(subject.median)} ${f(subject.p99)}   ${ratio}x`;
}

/**
 * Script: shows the journal editor (arguments[0] 'editor') or, in its place, a bare text area
 * with the surface's style that holds the same text ('bare'), and marks its surface as the one
 * typed into. The bare text area is made the first time and kept.
 */
const SHOW = `
  const editor = document.querySelector('.editor:not([data-bare])');
  let box = document.querySelector('.editor[data-bare]');
  if (box === null) {
    box = document.createElement('div');
    box.className = 'editor';
    box.setAttribute('data-bare', '');
    const bare = document.createElement('textarea');
    bare.className = 'editor-face';
    bare.spellcheck = false;
    bare.style.color = 'var(--ink)';
    bare.value = editor.querySelector('.editor-face').value;
    box.append(bare);
    editor.after(box);
  }
  const bare = arguments[0] === 'bare';
  editor.style.display = bare ? 'none' : '';
  box.style.display = bare ? '' : 'none';
  document.querySelectorAll('[data-bench]').forEach((e) => e.removeAttribute('data-bench'));
  (bare ? box : editor).querySelector('.editor-face').setAttribute('data-bench', '');`;

/** Script: puts the caret at the end of the text, or in its middle at the end of a plain line. */
const PLACE_CARET = `
  const face = document.querySelector('[data-bench]');
  const text = face.value;
  const caret = arguments[0] === 'end' ? text.length : text.indexOf('\\n/', Math.floor(text.length / 2));
  face.focus();
  face.setSelectionRange(caret, caret);
  face.blur();
  face.focus();`;

/** Types keys one at a time, each after the previous one has reached the screen. */
async function typeKeys(typist: Typist, count: number): Promise<number[]> {
  await typist.run('window.__keyToFrame.length = 0');
  for (let i = 0; i < count; i++) {
    await typist.press(TYPED[i % TYPED.length]!);
    for (let tries = 0; ; tries++) {
      const seen = (await typist.run('return window.__keyToFrame.length')) as number;
      if (seen > i) break;
      if (tries > 2000) throw new Error('a key press never reached the screen');
      await typist.pause(2);
    }
    // A pause of a random part of a frame, so presses do not fall in step with the display.
    await typist.pause(Math.random() * 17);
  }
  return (await typist.run('return window.__keyToFrame.slice()')) as number[];
}

/**
 * The figures of the bare text area and of the editor in one page, typed into by turns at the
 * end of the text or in its middle.
 */
async function measurePair(
  typist: Typist,
  where: Where,
): Promise<{ bare: Figures; editor: Figures }> {
  await typist.run(`(${installKeyToFrame.toString()})()`);
  const samples: Record<'bare' | 'editor', number[]> = { bare: [], editor: [] };
  const perRound = Math.ceil(KEYS / ROUNDS);
  for (let round = 0; round < ROUNDS; round++) {
    for (const subject of ['bare', 'editor'] as const) {
      await typist.run(SHOW, subject);
      await typist.pause(300);
      await typist.run(PLACE_CARET, where);
      const typed = await typeKeys(typist, perRound + (round === 0 ? WARM_UP : 0));
      samples[subject].push(...(round === 0 ? typed.slice(WARM_UP) : typed));
    }
  }
  return { bare: figures(samples.bare), editor: figures(samples.editor) };
}

function pageTypist(page: Page): Typist {
  return {
    // The same script bodies as WebDriver's: `arguments` holds the values, `return` answers.
    run: (script, ...args) =>
      page.evaluate(`(function () { ${script} }).apply(null, ${JSON.stringify(args)})`),
    press: (ch) => page.keyboard.press(ch === ' ' ? 'Space' : ch),
    pause: (ms) => page.waitForTimeout(ms),
  };
}

function desktopTypist(desktop: Desktop): Typist {
  return {
    run: (script, ...args) => desktop.driver.executeScript(script, ...args),
    press: (ch) =>
      desktop.driver
        .actions()
        .sendKeys(ch === ' ' ? Key.SPACE : ch)
        .perform(),
    pause: (ms) => new Promise((done) => setTimeout(done, ms)),
  };
}

function journalOf(day: TypingDay): JournalState {
  return {
    ...emptyState(),
    journals: { [day.date]: day.text },
    keywords: day.keywords,
    filed: day.filed,
  };
}

async function chromiumFigures(browser: Browser, day: TypingDay): Promise<void> {
  const newPage = async (url: string): Promise<Page> => {
    const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
    await page.addInitScript(
      (stored) => {
        localStorage.clear();
        localStorage.setItem('dovrel.v2', stored);
      },
      JSON.stringify(journalOf(day)),
    );
    await page.goto(`http://127.0.0.1:${PORT}${url}`);
    await page.waitForSelector('.editor-face');
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    await page.waitForTimeout(500);
    return page;
  };
  const measure = async (url: string, where: Where) => {
    const page = await newPage(url);
    try {
      return await measurePair(pageTypist(page), where);
    } finally {
      await page.close();
    }
  };
  console.log(`\nChromium ${browser.version()} (Playwright)`);
  for (const where of ['end', 'middle'] as const) {
    const app = await measure('/', where);
    console.log(format(`app, typing at the ${where}`, app.editor, app.bare));
    const alone = await measure('/bench/typing.html', where);
    console.log(format(`editor alone, at the ${where}`, alone.editor, alone.bare));
  }
}

async function webkitFigures(day: TypingDay): Promise<void> {
  if (!process.env.DISPLAY) {
    console.log('\nWebKitGTK: skipped (no display; run under xvfb-run to include it)');
    return;
  }
  if (!existsSync(hostBinary)) {
    console.log(`\nWebKitGTK: skipped (no host binary at ${hostBinary})`);
    return;
  }
  const root = mkdtempSync(join(tmpdir(), 'dovrel-typing-folder-'));
  try {
    const journal = join(root, 'Journal');
    for (const [relative, text] of Object.entries(stateToFiles(journalOf(day)))) {
      await mkdir(dirname(join(journal, relative)), { recursive: true });
      await writeFile(join(journal, relative), text);
    }
    const config = join(root, 'config');
    await mkdir(join(config, 'app.dovrel.journal'), { recursive: true });
    await writeFile(
      join(config, 'app.dovrel.journal/settings.json'),
      JSON.stringify({ dataDir: journal }),
    );
    const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
    try {
      const { driver } = desktop;
      await driver.wait(
        () => driver.executeScript<boolean>("return !!document.querySelector('.editor-face')"),
        20_000,
      );
      await driver.executeAsyncScript('document.fonts.ready.then(() => arguments[0]())');
      const agent = await driver.executeScript<string>('return navigator.userAgent');
      console.log(`\nWebKitGTK in the desktop program (${agent})`);
      for (const where of ['end', 'middle'] as const) {
        const app = await measurePair(desktopTypist(desktop), where);
        console.log(format(`app, typing at the ${where}`, app.editor, app.bare));
      }
    } finally {
      await desktop.stop();
    }
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

async function run(): Promise<void> {
  const day = typingDay(100_000, 1000, todayKey());
  console.log(
    `A day of ${day.text.length} characters with ${day.filed.length} filed clips; ` +
      `${KEYS} keys per case after ${WARM_UP} to warm up; milliseconds from key to frame end.`,
  );
  console.log(
    `${''.padEnd(28)} ${'bare median'.padStart(17)}   ${'median'.padStart(8)} ${'p99'.padStart(8)}   ratio`,
  );
  const page = await openBuiltPage(PORT, ['bench/typing.html']);
  try {
    await chromiumFigures(page.browser, day);
  } finally {
    await page.close();
  }
  await webkitFigures(day);
}

await run();
