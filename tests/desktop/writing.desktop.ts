/**
 * Writing in the real program with a person's keyboard: key events go into the window through
 * xdotool against the virtual display, as typing does, not through WebDriver (whose actions wait
 * for each key to be handled and so hide what a person meets). Undo and redo, every key typed
 * before a close kept on disk, and no dead end at a filed clip.
 *
 * Run them under Xvfb started with "-ac" (any local client may send keys) and a long autorepeat
 * delay ("-ardelay 60000"), so that a key held down by a busy machine is not typed twice.
 */
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import type { WebDriver } from 'selenium-webdriver';
import { markText } from '../../ui/editor/testing/caretNotation';
import { afterEach, describe, expect, it } from 'vitest';
import { todayKey } from '../../model/calendar';
import { makeFiledKey, type FiledKey } from '../../model/clips';
import { emptyState, type JournalState } from '../../model/state';
import { stateToFiles } from '../../store/folder';
import { textChange } from '../../model/textChange';
import {
  closeRequestTool,
  hostBinary,
  makeRememberedJournal,
  placeCaret,
  startOnRememberedJournal,
  visibleWindows,
  withTimeout,
  type Desktop,
} from './harness';

/** Sends the program's windows a window manager's close request. */
function requestClose(pid: number): void {
  const result = spawnSync(closeRequestTool, [String(pid)], { encoding: 'utf8', timeout: 10_000 });
  if (result.status !== 0) throw new Error(`close request failed: ${result.stderr}`);
}

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

function xdotool(...args: string[]): string {
  return execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30_000 }).trim();
}

function journalWith(text: string, filed: FiledKey[] = []): JournalState {
  return {
    ...emptyState(),
    journals: text === '' ? {} : { [todayKey()]: text },
    keywords: ['idea', 'work-log'],
    filed,
  };
}

/** The program on a journal folder holding the state, today's page shown and holding the keys. */
async function startWithJournal(
  state: JournalState,
): Promise<{ desktop: Desktop; journal: string }> {
  const started = await startOnRememberedJournal(
    stateToFiles(state),
    'dovrel-writing-',
    cleanups,
    "return document.activeElement?.classList.contains('editor-face') === true",
    'the journal editor',
  );
  focusWindow(started.desktop);
  return started;
}

/** Gives the program's window the keyboard focus, as a click on it would. */
function focusWindow(desktop: Desktop): void {
  const window = visibleWindows(desktop.hostPid).at(-1)!;
  xdotool('windowfocus', '--sync', window);
}

/** The surface's text with its selection marked (see `caretNotation`). */
async function marked(driver: WebDriver): Promise<string> {
  const [value, start, end] = await driver.executeScript<[string, number, number]>(
    `const face = document.querySelector('.editor-face');
     return [face.value, face.selectionStart, face.selectionEnd];`,
  );
  return markText(value, start, end);
}

/** Waits until the surface shows the wanted marked text, and answers what it shows last. */
async function settledMarked(driver: WebDriver, wanted: string | RegExp): Promise<string> {
  // Generous: on a busy machine the page takes its keys slowly.
  const deadline = Date.now() + 30_000;
  const done = (text: string) => (typeof wanted === 'string' ? text === wanted : wanted.test(text));
  let last = await marked(driver);
  while (!done(last) && Date.now() < deadline) {
    await sleep(50);
    last = await marked(driver);
  }
  return last;
}

/**
 * Types the text into the focused window with real key events, a key about every `delay` / 2 ms:
 * the tool waits half its delay after pressing a key and half after letting it go.
 */
function typeKeys(text: string, delay = 33): void {
  xdotool('type', '--delay', String(delay), text);
}

/** Presses the keys (xdotool's names, such as "ctrl+z") in the focused window. */
function pressKeys(...keys: string[]): void {
  xdotool('key', '--delay', '60', ...keys);
}

describe('writing in the desktop program with real key events', () => {
  it('undoes and redoes with Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, a word or a clip key at a time', async () => {
    const { desktop } = await startWithJournal(journalWith(''));
    const { driver } = desktop;
    typeKeys('/idea buy a lamp', 40);
    pressKeys('Return');
    typeKeys('soon', 40);
    const written = await settledMarked(driver, /soon\|$/);
    expect(written).toMatch(/^\/idea buy a lamp\n +soon\|$/);
    const continued = written.replace('soon|', '|');
    const steps: [string, string][] = [
      ['ctrl+z', continued],
      ['ctrl+z', '/idea buy a lamp|'],
      ['ctrl+z', '/idea buy a |'],
      ['ctrl+shift+z', '/idea buy a lamp|'],
      ['ctrl+y', continued],
    ];
    for (const [key, wanted] of steps) {
      pressKeys(key);
      expect(await settledMarked(driver, wanted), key).toBe(wanted);
    }
  });

  it('at the end of a filed clip, Enter leaves it and a refused key says why', async () => {
    const text = 'morning\n/idea buy a lamp';
    const { desktop, journal } = await startWithJournal(
      journalWith(text, [makeFiledKey(todayKey(), 'idea', 'buy a lamp')]),
    );
    const { driver } = desktop;
    await placeCaret(driver, text.length);
    typeKeys('x');
    const tip = await withTimeout(
      driver.wait(
        () =>
          driver.executeScript<string | null>(
            "return document.querySelector('.clip-tip')?.textContent ?? null",
          ),
        10_000,
      ),
      11_000,
      'the tooltip',
    );
    expect(tip).toBe('double click to edit.');
    expect(await marked(driver)).toBe(`${text}|`);
    pressKeys('BackSpace', 'Return');
    typeKeys('after');
    expect(await settledMarked(driver, `${text}\n\nafter|`)).toBe(`${text}\n\nafter|`);
    const day = path.join(journal, `journals/${todayKey()}.md`);
    const deadline = Date.now() + 10_000;
    let onDisk = '';
    while (Date.now() < deadline && onDisk !== `${text}\n\nafter`) {
      await sleep(100);
      onDisk = await readFile(day, 'utf8').catch(() => '');
    }
    expect(onDisk).toBe(`${text}\n\nafter`);
  });

  it('a clip typed above the last line break of the day takes every key and files its whole text', async () => {
    const { desktop, journal } = await startWithJournal(journalWith('hello\n\n'));
    const { driver } = desktop;
    await placeCaret(driver, 6);
    typeKeys('/idea fixed the sink', 40);
    const wanted = 'hello\n/idea fixed the sink|\n';
    expect(await settledMarked(driver, wanted)).toBe(wanted);
    const notebook = path.join(journal, 'notebooks/idea.md');
    const entry = `${todayKey()} — fixed the sink\n\n`;
    const deadline = Date.now() + 10_000;
    let onDisk = '';
    while (Date.now() < deadline && onDisk !== entry) {
      await sleep(100);
      onDisk = await readFile(notebook, 'utf8').catch(() => '');
    }
    expect(onDisk).toBe(entry);
  });
});

/** Reads the file until it holds the text, and answers what it held last ('' when absent). */
async function fileReads(file: string, wanted: string, ms = 10_000): Promise<string> {
  const deadline = Date.now() + ms;
  let onDisk = await readFile(file, 'utf8').catch(() => '');
  while (onDisk !== wanted && Date.now() < deadline) {
    await sleep(100);
    onDisk = await readFile(file, 'utf8').catch(() => '');
  }
  return onDisk;
}

/** Selects from start to end in the surface, as a drag of the pointer would. */
async function selectRange(driver: WebDriver, start: number, end: number): Promise<void> {
  await driver.executeScript(
    `const face = document.querySelector('.editor-face');
     face.focus();
     face.setSelectionRange(arguments[0], arguments[1]);`,
    start,
    end,
  );
}

/** Every text the clip tip showed since `watchTips`. */
async function watchTips(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `window.__tips = [];
     new MutationObserver(() => {
       const tip = document.querySelector('.clip-tip');
       if (tip !== null) window.__tips.push(tip.textContent);
     }).observe(document.body, { childList: true, subtree: true, characterData: true });`,
  );
}

function tipsShown(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>('return window.__tips ?? []');
}

/** Double-clicks the character at an index of the surface's text, as the pointer would. */
async function doubleClickAt(driver: WebDriver, index: number): Promise<void> {
  const point = await driver.executeScript<{ x: number; y: number }>(
    `const face = document.querySelector('.editor-face');
     const walker = document.createTreeWalker(document.querySelector('.highlight'), NodeFilter.SHOW_TEXT);
     let seen = 0;
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       if (node.parentElement.closest('.clip-editing-note')) continue;
       const length = node.textContent.length;
       if (arguments[0] < seen + length) {
         const range = document.createRange();
         range.setStart(node, arguments[0] - seen);
         range.setEnd(node, arguments[0] - seen + 1);
         const box = range.getBoundingClientRect();
         const frame = face.getBoundingClientRect();
         return { x: Math.round(box.left + box.width / 2 - frame.left - frame.width / 2),
                  y: Math.round(box.top + box.height / 2 - frame.top - frame.height / 2) };
       }
       seen += length;
     }
     return null;`,
    index,
  );
  const face = await driver.findElement({ css: '.editor-face' });
  await driver.actions().move({ origin: face, x: point.x, y: point.y }).doubleClick().perform();
}

describe('a filed clip with real key events', () => {
  const entry = (clip: string) => `${todayKey()} — ${clip}\n\n`;

  it('is not deleted by Ctrl+Enter or Enter over a selection around it, and the refusal says why', async () => {
    const text = 'before\n/idea buy a lamp\nafter';
    const state = {
      ...journalWith(text, [makeFiledKey(todayKey(), 'idea', 'buy a lamp')]),
      notebooks: { idea: entry('buy a lamp') },
    };
    const { desktop, journal } = await startWithJournal(state);
    const { driver } = desktop;
    await watchTips(driver);
    for (const key of ['ctrl+Return', 'Return', 'Tab', 'Delete']) {
      await selectRange(driver, 2, text.length - 2);
      pressKeys(key);
      await sleep(300);
      expect(
        await driver.executeScript<string>("return document.querySelector('.editor-face').value"),
        key,
      ).toBe(text);
    }
    expect(await tipsShown(driver)).toContain(
      'Filed clips are protected. Double-click one to edit it.',
    );
    // Nothing reached the disk either.
    await sleep(600);
    expect(await readFile(path.join(journal, `journals/${todayKey()}.md`), 'utf8')).toBe(text);
    expect(await readFile(path.join(journal, 'notebooks/idea.md'), 'utf8')).toBe(
      entry('buy a lamp'),
    );
  });

  it('deleted key by key leaves its entry whole, and undo brings back exactly one entry', async () => {
    const text = 'first\n/idea buy a lamp\nlater';
    const state = {
      ...journalWith(text, [makeFiledKey(todayKey(), 'idea', 'buy a lamp')]),
      notebooks: { idea: entry('buy a lamp') },
    };
    const { desktop, journal } = await startWithJournal(state);
    const { driver } = desktop;
    await doubleClickAt(driver, text.indexOf('lamp'));
    await driver.wait(
      () =>
        driver.executeScript<boolean>(
          "return document.querySelector('.highlight .clip.editing') !== null",
        ),
      10_000,
    );
    await placeCaret(driver, text.indexOf('\nlater'));
    focusWindow(desktop);
    pressKeys(...Array.from({ length: '/idea buy a lamp'.length }, () => 'BackSpace'));
    expect(await settledMarked(driver, 'first\n|\nlater')).toBe('first\n|\nlater');
    const day = path.join(journal, `journals/${todayKey()}.md`);
    const notebook = path.join(journal, 'notebooks/idea.md');
    expect(await fileReads(day, 'first\n\nlater')).toBe('first\n\nlater');
    expect(await readFile(notebook, 'utf8')).toBe(entry('buy a lamp'));
    for (let i = 0; i < 20; i++) {
      const shown = await driver.executeScript<string>(
        "return document.querySelector('.editor-face').value",
      );
      if (shown === text) break;
      pressKeys('ctrl+z');
      await sleep(150);
    }
    expect(await fileReads(day, text)).toBe(text);
    expect(await readFile(notebook, 'utf8')).toBe(entry('buy a lamp'));
  });

  it('filed by Shift+Enter is taken back by Ctrl+Z, and undo goes on through what was typed', async () => {
    const { desktop, journal } = await startWithJournal(journalWith(''));
    const { driver } = desktop;
    typeKeys('/idea 5 km in the snow', 40);
    pressKeys('shift+Return');
    const notebook = path.join(journal, 'notebooks/idea.md');
    expect(await fileReads(notebook, entry('5 km in the snow'))).toBe(entry('5 km in the snow'));
    pressKeys('ctrl+z');
    expect(await settledMarked(driver, '/idea 5 km in the snow|')).toBe('/idea 5 km in the snow|');
    expect(await fileReads(notebook, '')).toBe('');
    pressKeys('ctrl+z');
    expect(await settledMarked(driver, '/idea 5 km in the |')).toBe('/idea 5 km in the |');
    pressKeys('ctrl+shift+z', 'ctrl+shift+z');
    expect(await settledMarked(driver, '/idea 5 km in the snow\n\n|')).toBe(
      '/idea 5 km in the snow\n\n|',
    );
    expect(await fileReads(notebook, entry('5 km in the snow'))).toBe(entry('5 km in the snow'));
  });
});

describe('the writing surface with real key events', () => {
  it('types a tab with Tab, and a day opens with the caret at the end of its text', async () => {
    const text = Array.from({ length: 60 }, (_, i) => `line ${i + 1}`).join('\n');
    const { desktop, journal } = await startWithJournal(journalWith(text));
    const { driver } = desktop;
    typeKeys('!');
    pressKeys('Tab');
    typeKeys('x');
    const wanted = `${text}!\tx|`;
    expect(await settledMarked(driver, wanted)).toBe(wanted);
    expect(await fileReads(path.join(journal, `journals/${todayKey()}.md`), `${text}!\tx`)).toBe(
      `${text}!\tx`,
    );
    // The line being typed is in view, clear of the bottom edge.
    const clear = await driver.executeScript<number>(
      `const face = document.querySelector('.editor-face');
       const range = document.createRange();
       const block = document.querySelector('.highlight');
       const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
       let last = null;
       for (let node = walker.nextNode(); node; node = walker.nextNode()) if (node.textContent.includes('x')) last = node;
       range.setStart(last, last.textContent.lastIndexOf('x'));
       range.setEnd(last, last.textContent.lastIndexOf('x') + 1);
       return face.getBoundingClientRect().bottom - range.getBoundingClientRect().bottom;`,
    );
    expect(clear).toBeGreaterThan(60);
  });
});

/** Lines of the long day; every key then takes the page several times the typing interval. */
const DAY_LINES = Number(process.env.DOVREL_CLOSE_DAY_LINES ?? 200);

/**
 * Starts the program itself, without WebDriver (whose session makes each start several seconds
 * longer), on the remembered journal; answers its process and its exit status once it ends.
 */
function launchHost(root: string, config: string): { pid: number; exited: Promise<number | null> } {
  const env = {
    ...process.env,
    HOME: path.join(root, 'home'),
    XDG_CONFIG_HOME: config,
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
  };
  const child = spawn(hostBinary, [], { env, stdio: 'ignore' });
  const exited = new Promise<number | null>((done) => child.once('exit', (code) => done(code)));
  return { pid: child.pid!, exited };
}

/** Reads the file until it differs from the text, or answers null after the time. */
async function changedFile(file: string, from: string, ms: number): Promise<string | null> {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const text = await readFile(file, 'utf8').catch(() => from);
    if (text !== from) return text;
    await sleep(50);
  }
  return null;
}

describe('closing the desktop program right after typing', () => {
  /**
   * A day long enough that the page takes longer for a key than the 33 ms between two typed keys
   * (so keys queue up before the close). The caret stands before all of it.
   */
  const paragraph = 'The quick brown fox jumps over the lazy dog and keeps on running far. ';
  const longDay = Array.from({ length: DAY_LINES }, (_, i) => `${i} ${paragraph}`).join('\n');
  const TRIES = Number(process.env.DOVREL_CLOSE_TRIES ?? 20);

  it(`keeps every key typed at 30 keys a second before the close request (${TRIES} tries)`, async () => {
    const { root, journal, config } = await makeRememberedJournal(
      { ...stateToFiles(journalWith(longDay)) },
      'dovrel-close-keys-',
    );
    cleanups.push(() => rm(root, { recursive: true, force: true }));
    const day = path.join(journal, `journals/${todayKey()}.md`);
    const lost: string[] = [];
    for (let attempt = 0; attempt < TRIES; attempt++) {
      const t0 = Date.now();
      const host = launchHost(root, config);
      const log = (what: string) => {
        if (process.env.DOVREL_CLOSE_LOG) console.log(`try ${attempt} ${what}`, Date.now() - t0);
      };
      try {
        const window = visibleWindows(host.pid).at(-1)!;
        xdotool('windowfocus', '--sync', window);
        log('window');
        // The editor holds the keys once a typed one reaches the disk.
        const before = await readFile(day, 'utf8');
        let ready: string | null = null;
        // It goes in at the start of the day, before the previous try's own probe: a different
        // sign each time tells where it went in.
        const probeKey = attempt % 2 === 0 ? '+' : '=';
        // A probe typed before the page is ready is lost, so another follows each second; one
        // still on its way when the next is typed only adds a probe sign, which the check skips.
        for (let probe = 0; probe < 60 && ready === null; probe++) {
          typeKeys(probeKey);
          ready = await changedFile(day, before, 1000);
        }
        expect(ready, 'the editor never took a key').not.toBeNull();
        log('ready');
        const { suffix } = textChange(before, ready!);
        const caret = ready!.length - suffix;
        const words = `kept ${attempt} `;
        typeKeys(words);
        requestClose(host.pid);
        expect(await withTimeout(host.exited, 15_000, 'the program ending')).toBe(0);
        log('closed');
        // A probe typed again while the first was still on its way may stand before the words.
        const onDisk = await readFile(day, 'utf8');
        let at = caret;
        while (onDisk[at] === probeKey) at++;
        const kept = onDisk.slice(0, caret) === ready!.slice(0, caret);
        if (!kept || onDisk.slice(at) !== words + ready!.slice(caret)) {
          lost.push(`try ${attempt}: wanted "${words}", found "${onDisk.slice(at, at + 30)}"`);
        }
      } finally {
        try {
          process.kill(host.pid, 'SIGKILL');
        } catch {
          // ended already
        }
      }
    }
    expect(lost).toEqual([]);
  }, 600_000);
});
