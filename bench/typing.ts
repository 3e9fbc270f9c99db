// Typing benchmark: how long a key press takes to reach the screen, as a matrix: a day of 5 KB
// (50 filed clips) and of 100 KB (1,000 filed clips), in a journal of that one day and in a
// ten-year journal (bench/tenYearJournal.ts, with the day as today), typed at the end of the text
// and in its middle, in Chromium and in the real program (WebKitGTK). Each cell is measured
// against a bare text area holding the same text in the same page, in the same run. Then a
// sustained case in the real program: 150 keys at 15 a second, then at 30, into a 50 KB day, sent
// by an X input tool without waiting for the page, and how far the text lags behind the last key.
//
//   npx tsx bench/typing.ts [--keys N]                      Chromium only
//   xvfb-run -a npx tsx bench/typing.ts [--keys N]          also WebKitGTK, in the real host
//   … [--only TEXT]     only the lines that hold the text ("WebKitGTK 100 KB", "middle", "sustained")
//
// Every figure is the time from the key event to the end of the next frame, measured inside the
// page (bench/typingKeyToFrame.ts). "bare" is a text area with the writing surface's style and no
// handlers, holding the same text, shown in place of the editor in the same page; the two take
// turns, so a change of the machine's load hits both. "app" is the whole page with the shell and
// the store. In Chromium (Playwright) the page is built with Vite into a temporary folder and
// keeps the journal in local storage, which it writes whole: after every change while that is
// cheap, and when typing pauses once a save of a large journal is slow (three megabytes of JSON
// on the ten-year journal); in WebKitGTK the real host (build/host/dovrel, or DOVREL_HOST_BINARY)
// opens a journal folder holding it, through WebKitWebDriver.
import { inRealProgram } from './realProgram';
import type { Browser, Page } from '@playwright/test';
import { existsSync } from 'node:fs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { availableParallelism, loadavg } from 'node:os';
import { Key } from 'selenium-webdriver';
import { todayKey } from '../model/calendar';
import { emptyState, type JournalState } from '../model/state';
import { tenYearJournal } from './tenYearJournal';
import { hostBinary, type Desktop } from '../tests/desktop/harness';
import { openBuiltPage } from './builtPageInChromium';
import { installKeyToFrame } from './typingKeyToFrame';
import { typingDay, type TypingDay } from './typingDay';

const PORT = Number(process.env.DOVREL_BENCH_PORT) || 4391;
const KEYS = Number(process.argv[process.argv.indexOf('--keys') + 1]) || 100;
/** With `--only TEXT`, only the cases whose line (engine and cell, or "sustained") holds it. */
const ONLY = process.argv.includes('--only')
  ? process.argv[process.argv.indexOf('--only') + 1]!
  : '';
const wanted = (line: string): boolean => line.includes(ONLY);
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

const load = (): string =>
  `load ${loadavg()
    .map((value) => value.toFixed(1))
    .join(' ')}`;

function format(name: string, subject: Figures, bare: Figures): string {
  const f = (n: number): string => n.toFixed(1).padStart(8);
  const ratio = (subject.median / bare.median).toFixed(2);
  return `${name.padEnd(34)} ${f(bare.median)} ${f(bare.p99)}   ${f(subject.median)} ${f(subject.p99)}   ${ratio}x   ${load()}`;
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

/** A journal to type in: the day alone, or the day as today of a ten-year journal. */
interface Journal {
  readonly name: string;
  readonly state: JournalState;
}

function journalsOf(day: TypingDay, years: JournalState): Journal[] {
  const alone: JournalState = {
    ...emptyState(),
    journals: { [day.date]: day.text },
    keywords: day.keywords,
    filed: day.filed,
  };
  const withYears: JournalState = {
    ...years,
    journals: { ...years.journals, [day.date]: day.text },
    keywords: [...years.keywords, ...day.keywords],
    filed: [...years.filed, ...day.filed],
  };
  return [
    { name: 'one-day journal', state: alone },
    { name: 'ten-year journal', state: withYears },
  ];
}

function cellName(day: TypingDay, journal: Journal, where: Where): string {
  return `${Math.round(day.text.length / 1000)} KB, ${journal.name}, ${where}`;
}

async function chromiumFigures(
  browser: Browser,
  days: readonly TypingDay[],
  years: JournalState,
): Promise<void> {
  console.log(
    `\nChromium ${browser.version()} (Playwright), ${availableParallelism()} cores; without the ` +
      'host the page writes the whole journal as JSON to local storage, at once or, when a save of a large journal is slow, when typing pauses',
  );
  for (const day of days) {
    for (const journal of journalsOf(day, years)) {
      const cells = (['end', 'middle'] as const).filter((where) =>
        wanted(`Chromium ${cellName(day, journal, where)}`),
      );
      if (cells.length === 0) continue;
      const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
      try {
        await page.addInitScript((stored) => {
          localStorage.clear();
          localStorage.setItem('dovrel.v2', stored);
        }, JSON.stringify(journal.state));
        await page.goto(`http://127.0.0.1:${PORT}/`);
        await page.waitForSelector('.editor-face');
        await page.evaluate(() => document.fonts.ready.then(() => undefined));
        await page.waitForTimeout(500);
        for (const where of cells) {
          const pair = await measurePair(pageTypist(page), where);
          console.log(format(cellName(day, journal, where), pair.editor, pair.bare));
        }
      } finally {
        await page.close();
      }
    }
  }
}

/** Starts the real program on a journal folder holding the state, and runs the work in it. */
function inDesktop(state: JournalState, work: (desktop: Desktop) => Promise<void>) {
  return inRealProgram(state, 'dovrel-typing-folder-', work);
}

function webkitUsable(): boolean {
  if (!process.env.DISPLAY) {
    console.log('\nWebKitGTK: skipped (no display; run under xvfb-run to include it)');
    return false;
  }
  if (!existsSync(hostBinary)) {
    console.log(`\nWebKitGTK: skipped (no host binary at ${hostBinary})`);
    return false;
  }
  return true;
}

async function webkitFigures(days: readonly TypingDay[], years: JournalState): Promise<void> {
  let shown = false;
  for (const day of days) {
    for (const journal of journalsOf(day, years)) {
      const cells = (['end', 'middle'] as const).filter((where) =>
        wanted(`WebKitGTK ${cellName(day, journal, where)}`),
      );
      if (cells.length === 0) continue;
      await inDesktop(journal.state, async (desktop) => {
        if (!shown) {
          const agent = await desktop.driver.executeScript<string>('return navigator.userAgent');
          console.log(
            `\nWebKitGTK in the desktop program (${agent}), ${availableParallelism()} cores`,
          );
          shown = true;
        }
        for (const where of cells) {
          const pair = await measurePair(desktopTypist(desktop), where);
          console.log(format(cellName(day, journal, where), pair.editor, pair.bare));
        }
      });
    }
  }
}

/**
 * Script: records, for every change of the text typed into, the wall-clock time of the frame
 * that shows it and the text's length then, in `window.__shown`; and the time of every key, in
 * `window.__keysAt`.
 */
const RECORD_SHOWN = `
  const face = document.querySelector('.editor-face');
  window.__shown = [];
  window.__keysAt = [];
  if (!window.__keysHooked) {
    window.__keysHooked = true;
    document.addEventListener('keydown', () => window.__keysAt.push(performance.now()), true);
  }
  face.addEventListener('input', () => {
    requestAnimationFrame(() => setTimeout(() => window.__shown.push([Date.now(), face.value.length])));
  });
  return face.value.length;`;

const execFileAsync = promisify(execFile);

async function xdotool(...args: string[]): Promise<string> {
  return (await execFileAsync('xdotool', args, { timeout: 120_000 })).stdout.trim();
}

/**
 * Keys sent by an X input tool at 15 a second, as a person types, without waiting for the page:
 * how many characters were still missing from the screen when the last key was sent, and how long
 * after it the screen showed them all.
 */
/** The rates of the sustained case, in keys a second: a steady typist's, and a fast one's burst. */
const RATES = [15, 30] as const;

async function sustainedTyping(): Promise<void> {
  const day = typingDay(50_000, 500, todayKey());
  const keys = 150;
  console.log(
    `\nSustained typing in the desktop program: ${keys} keys at ${RATES.join(' and then ')} a second ` +
      `into a day of ${day.text.length} characters (X input tool)`,
  );
  const [alone] = journalsOf(day, emptyState());
  await inDesktop(alone!.state, async (desktop) => {
    const window = (await xdotool('search', '--onlyvisible', '--pid', String(desktop.hostPid)))
      .split('\n')
      .at(-1)!;
    for (const [perSecond, where] of RATES.flatMap((rate) =>
      (['end', 'middle'] as const).map((at) => [rate, at] as const),
    )) {
      await desktop.driver.executeScript(SHOW, 'editor');
      await desktop.driver.executeScript(PLACE_CARET, where);
      const before = await desktop.driver.executeScript<number>(RECORD_SHOWN);
      await xdotool('windowfocus', '--sync', window);
      const text = Array.from({ length: keys }, (_, i) => TYPED[i % TYPED.length]).join('');
      // The tool waits half its delay after pressing a key and half after letting it go.
      await xdotool('type', '--delay', String(Math.round(2000 / perSecond)), text);
      const lastKey = Date.now();
      const shownThen = await desktop.driver.executeScript<number>(
        "return document.querySelector('.editor-face').value.length",
      );
      let all: [number, number] | undefined;
      for (let tries = 0; tries < 600 && !all; tries++) {
        const shown =
          await desktop.driver.executeScript<[number, number][]>('return window.__shown');
        all = shown.find(([, length]) => length >= before + keys);
        if (!all) await new Promise((done) => setTimeout(done, 50));
      }
      const behind = before + keys - shownThen;
      // The rate the page saw the keys come at, from the first key to the last.
      const keysAt = await desktop.driver.executeScript<number[]>('return window.__keysAt');
      const rate = ((keysAt.length - 1) * 1000) / (keysAt.at(-1)! - keysAt[0]!);
      console.log(
        `caret at the ${where} (keys came at ${rate.toFixed(1)} a second): ${behind} characters not yet in the text when the last key was sent; ` +
          (all
            ? `all ${keys} on screen ${Math.max(0, all[0] - lastKey)} ms after it`
            : `not all on screen after 30 s`) +
          `; ${load()}`,
      );
    }
  });
}

async function run(): Promise<void> {
  const today = todayKey();
  const days = [typingDay(5_000, 50, today), typingDay(100_000, 1000, today)];
  const years = tenYearJournal();
  console.log(
    `Days of ${days.map((day) => day.text.length).join(' and ')} characters with ` +
      `${days.map((day) => day.filed.length).join(' and ')} filed clips; the ten-year journal has ` +
      `${Object.keys(years.journals).length} more days and ${years.filed.length} filed keys. ` +
      `${KEYS} keys per case after ${WARM_UP} to warm up; milliseconds from key to frame end.`,
  );
  console.log(
    `${'(median and p99)'.padEnd(34)} ${'bare'.padStart(8)} ${'p99'.padStart(8)}   ${'app'.padStart(8)} ${'p99'.padStart(8)}   ratio`,
  );
  const page = await openBuiltPage(PORT, ['bench/typing.html']);
  try {
    await chromiumFigures(page.browser, days, years);
  } finally {
    await page.close();
  }
  if (webkitUsable()) {
    await webkitFigures(days, years);
    if (wanted('sustained')) await sustainedTyping();
  }
}

await run();
