// Journal search benchmark: the time from a key typed into the search field to the end of the
// frame that shows the results for what the field then holds, on the ten-year journal (3,650
// days, 50 notebooks), in Chromium and in the real program (WebKitGTK).
//
//   npx tsx bench/search.ts [--rounds N]          (the real program needs a display:
//   xvfb-run -a -s "-screen 0 1280x900x24" npx tsx bench/search.ts)
//
// Keys are typed one at a time, each once the previous one's results are on the screen, with a
// short random pause between them; the words are typed and then deleted again key by key, so
// both growing and shrinking queries are measured. The figures are taken inside the page.
// Then the program is hidden and the same is measured on a bare text field alone on the page:
// the engine's own cost of a key and a frame, the floor under the search's figures.
import { inRealProgram } from './realProgram';
import type { Page } from '@playwright/test';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { Key } from 'selenium-webdriver';
import { hostBinary, type Desktop } from '../tests/desktop/harness';
import { openBuiltPage } from './builtPageInChromium';
import { DAYS, NOTEBOOKS, tenYearJournal } from './tenYearJournal';

const PORT = 4393;
const ROUNDS = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 3;
/** What is typed; `SEARCH_QUERIES` (comma-separated) replaces it. */
const QUERIES = process.env.SEARCH_QUERIES?.split(',') ?? [
  'lamp river',
  '"coffee garden"',
  'mother call book',
  '2019-05-03',
  'straße',
];
const BACKSPACE = '\b';

/**
 * Script: records, for every key pressed in a field, the time from the key event to the end of
 * the first frame for which `done` holds, in `window.__searchTimes` (and what the field then
 * held in `window.__searchQueries`). A string, so the page gets it exactly as written.
 */
function installKeyToFrame(field: string, done: string): string {
  return `
  if (window.__searchTimes !== undefined) return;
  const times = [];
  window.__searchTimes = times;
  window.__searchQueries = [];
  const channel = new MessageChannel();
  let start = null;
  const field = document.querySelector(${JSON.stringify(field)});
  const done = () => ${done};
  // Where the time goes, for the first frame after each key: the key's scripts (the key events
  // and the drawing they set off), the frame's style and layout, and the rest of the frame.
  const phases = { script: [], layout: [], paint: [] };
  window.__searchPhases = phases;
  let scriptEnd = null;
  let layoutEnd = null;
  window.addEventListener('input', () => {
    queueMicrotask(() => (scriptEnd = performance.now()));
  });
  const frame = () => {
    void document.body.offsetHeight;
    layoutEnd = performance.now();
    channel.port2.postMessage(0);
  };
  channel.port1.onmessage = () => {
    if (start === null) return;
    if (scriptEnd !== null && layoutEnd !== null) {
      phases.script.push(scriptEnd - start);
      phases.layout.push(layoutEnd - scriptEnd);
      phases.paint.push(performance.now() - layoutEnd);
      scriptEnd = null;
    }
    if (done()) {
      times.push(performance.now() - start);
      window.__searchQueries.push(field.value);
      start = null;
      window.__searchWaiter?.();
    } else {
      requestAnimationFrame(frame);
    }
  };
  field.addEventListener('keydown', (event) => {
    const now = performance.now();
    start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
    scriptEnd = null;
    requestAnimationFrame(frame);
  });
  // A character typed without a key of its own (an input method, or the test tool's insertion
  // of a letter the layout lacks) arrives as an input alone.
  field.addEventListener('beforeinput', (event) => {
    if (start !== null) return;
    const now = performance.now();
    start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
    requestAnimationFrame(frame);
  });`;
}

/** The search field's keys, done when the results list answers what the field holds. */
const INSTALL_KEY_TO_RESULTS = installKeyToFrame(
  '.search-panel input',
  "document.querySelector('.search-results').dataset.query === field.value",
);

/** Script: closes the search the way the engine closes a dialog. */
const CLOSE_SEARCH = "document.querySelector('dialog[open]')?.close()";

/**
 * Script: hides the whole program and puts a bare text field on the empty page, focused: what a
 * key costs the engine with nothing else to draw.
 */
const BARE_PAGE = `
  for (const child of document.body.children) child.style.display = 'none';
  const field = document.createElement('input');
  field.className = 'bare-field';
  field.setAttribute('aria-label', 'bare');
  document.body.append(field);
  field.focus();
  window.__searchTimes = undefined;`;

/** The bare field's keys, done at the end of the first frame after the key. */
const INSTALL_KEY_TO_FRAME = installKeyToFrame('.bare-field', 'true');

/**
 * The processor time, in milliseconds, spent so far by every process this benchmark started
 * (the browser's or the program's processes, the driver): work the machine's load does not
 * stretch, unlike the times measured inside the page.
 */
function childrenCpu(): number {
  const parents = new Map<number, number>();
  const ticks = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // The process ended while the list was read.
    }
  }
  const isOurs = (pid: number): boolean => {
    for (let at = parents.get(pid); at !== undefined && at > 1; at = parents.get(at)) {
      if (at === process.pid) return true;
    }
    return false;
  };
  let total = 0;
  for (const [pid, spent] of ticks) if (isOurs(pid)) total += spent;
  return total * 10;
}

/** One way of driving a page. */
interface Typist {
  run(script: string): Promise<unknown>;
  /** Runs a script whose last argument is a function it calls with its answer. */
  wait(script: string): Promise<unknown>;
  press(ch: string): Promise<void>;
  pause(ms: number): Promise<void>;
}

const OPEN_SEARCH = `
  document.querySelector('.editor-face').focus();
  document.querySelector('.rail-search').click();`;

/**
 * Presses the keys one at a time, each once the previous one's figure is in, and gives the
 * figures of all but the first `warmUp` keys.
 */
async function pressAndTime(
  typist: Typist,
  keys: readonly string[],
  warmUp: number,
): Promise<number[]> {
  let cpuStart = childrenCpu();
  for (let i = 0; i < keys.length; i++) {
    if (i === warmUp) cpuStart = childrenCpu();
    await typist.press(keys[i]!);
    // One call that the page answers when the key's figure is in: polling from outside would
    // cost the engine work of its own on every try.
    const seen = await typist.wait(`
      const done = arguments[arguments.length - 1];
      const check = () => {
        if (window.__searchTimes.length <= ${i}) return;
        window.__searchWaiter = null;
        clearTimeout(late);
        done(true);
      };
      const late = setTimeout(() => { window.__searchWaiter = null; done(false); }, 15000);
      window.__searchWaiter = check;
      check();`);
    if (seen !== true) {
      const state = await typist.run(
        "return [document.activeElement?.value, document.querySelector('.search-results')?.dataset.query, window.__searchTimes.length]",
      );
      throw new Error(`key ${i} never reached the screen: ${JSON.stringify(state)}`);
    }
    await typist.pause(Math.random() * 20);
  }
  console.log(
    `  processor time of the engine's processes: ${((childrenCpu() - cpuStart) / (keys.length - warmUp)).toFixed(1)} ms a key`,
  );
  const times = (await typist.run('return window.__searchTimes.slice()')) as number[];
  if (process.env.SEARCH_SLOWEST) {
    const queries = (await typist.run('return window.__searchQueries.slice()')) as string[];
    const slowest = times
      .map((time, i) => ({ time, query: queries[i]!, i }))
      .slice(warmUp)
      .sort((a, b) => b.time - a.time)
      .slice(0, Number(process.env.SEARCH_SLOWEST));
    for (const { time, query, i } of slowest) {
      console.log(`  ${time.toFixed(1).padStart(7)} ms  key ${i}  ${JSON.stringify(query)}`);
    }
  }
  if (process.env.SEARCH_PHASES) {
    const phases = (await typist.run('return window.__searchPhases')) as Record<string, number[]>;
    for (const [phase, samples] of Object.entries(phases)) {
      if (samples.length > warmUp) console.log(line(`  ${phase}`, samples.slice(warmUp)));
    }
  }
  return times.slice(warmUp);
}

/** The search's figures, then the bare page's (the program is hidden for the second). */
async function measure(typist: Typist): Promise<{ search: number[]; bare: number[] }> {
  await typist.run(OPEN_SEARCH);
  for (
    let tries = 0;
    !(await typist.run("return !!document.querySelector('.search-panel input')"));
    tries++
  ) {
    if (tries > 500) throw new Error('the search did not open');
    await typist.pause(20);
  }
  await typist.run(INSTALL_KEY_TO_RESULTS);
  // The first query, typed and deleted once, warms the engine up and is not counted.
  const warmUp = [...QUERIES[0]!, ...BACKSPACE.repeat(QUERIES[0]!.length)];
  const keys: string[] = [...warmUp];
  for (let round = 0; round < ROUNDS; round++) {
    for (const query of QUERIES) keys.push(...query, ...BACKSPACE.repeat(query.length));
  }
  const search = await pressAndTime(typist, keys, warmUp.length);
  await typist.run(CLOSE_SEARCH);
  await typist.pause(500);
  await typist.run(BARE_PAGE);
  await typist.run(INSTALL_KEY_TO_FRAME);
  const bareKeys = [...'a bare field'.repeat(ROUNDS + 1)];
  const bare = await pressAndTime(typist, bareKeys, 12);
  return { search, bare };
}

function line(name: string, samples: readonly number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  const f = (n: number) => n.toFixed(1).padStart(6);
  return `${name.padEnd(12)} ${String(sorted.length).padStart(5)} keys   median ${f(at(0.5))} ms   p99 ${f(at(0.99))} ms   max ${f(sorted.at(-1)!)} ms`;
}

function pageTypist(page: Page): Typist {
  return {
    run: (script) => page.evaluate(`(function () { ${script} })()`),
    wait: (script) => page.evaluate(`new Promise((answer) => (function () { ${script} })(answer))`),
    press: (ch) => (ch === BACKSPACE ? page.keyboard.press('Backspace') : page.keyboard.type(ch)),
    pause: (ms) => page.waitForTimeout(ms),
  };
}

function desktopTypist(desktop: Desktop): Typist {
  return {
    run: (script) => desktop.driver.executeScript(script),
    wait: (script) => desktop.driver.executeAsyncScript(script),
    press: (ch) =>
      desktop.driver
        .actions()
        .sendKeys(ch === BACKSPACE ? Key.BACK_SPACE : ch)
        .perform(),
    pause: (ms) => new Promise((done) => setTimeout(done, ms)),
  };
}

async function chromium(): Promise<void> {
  const built = await openBuiltPage(PORT);
  try {
    const page = await built.browser.newPage({ viewport: { width: 1100, height: 760 } });
    await page.addInitScript((stored) => {
      if (sessionStorage.getItem('seeded') !== null) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      localStorage.setItem('dovrel.v2', stored);
    }, JSON.stringify(tenYearJournal()));
    await page.goto(`http://127.0.0.1:${PORT}/`);
    await page.waitForSelector('.editor-face');
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    const name = `Chromium ${built.browser.version().split('.')[0]}`;
    const { search, bare } = await measure(pageTypist(page));
    console.log(line(name, search));
    console.log(line(`  bare page`, bare));
  } finally {
    await built.close();
  }
}

async function webkit(): Promise<void> {
  if (!process.env.DISPLAY) {
    console.log('WebKitGTK: skipped (no display; run under xvfb-run to include it)');
    return;
  }
  if (!existsSync(hostBinary)) {
    console.log(`WebKitGTK: skipped (no host binary at ${hostBinary})`);
    return;
  }
  await inRealProgram(
    tenYearJournal(),
    'dovrel-search-folder-',
    async (desktop) => {
      const { search, bare } = await measure(desktopTypist(desktop));
      console.log(line('WebKitGTK', search));
      console.log(line('  bare page', bare));
    },
    60_000,
  );
}

console.log(
  `Ten-year journal: ${DAYS} days, ${NOTEBOOKS} notebooks. Queries typed and deleted key by key, ` +
    `after one to warm up, ${ROUNDS} rounds: ${QUERIES.join(', ')}. Key event to the end of the frame showing its results.`,
);
console.log(
  `Load average ${loadavg()[0]!.toFixed(1)} on ${availableParallelism()} cores at the start ` +
    '(figures from a loaded machine run long).',
);
/** Which engines to measure: `SEARCH_ENGINES` (chromium, webkit, comma-separated), else both. */
const engines = process.env.SEARCH_ENGINES?.split(',') ?? ['chromium', 'webkit'];
if (engines.includes('chromium')) await chromium();
if (engines.includes('webkit')) await webkit();
console.log(`Load average ${loadavg()[0]!.toFixed(1)} at the end.`);
