// What the page's own styles do to a key's cost in WebKitGTK: the real program on a day of
// 100 KB, the caret in the middle, and a bare text area with the writing surface's style typed
// into under each variant of that style in turns, then the editor itself with and without the
// variants that keep its look, and the same text in an editable block of one block per line (the
// shape of a surface that lays out only the line a key changes). Each figure is the median time from key event to frame end
// (bench/typingKeyToFrame.ts), in milliseconds, with the machine's load.
//
//   xvfb-run -a npx tsx bench/typingSurface.ts [--keys N]
import { inRealProgram } from './realProgram';
import { availableParallelism, loadavg } from 'node:os';
import { Key } from 'selenium-webdriver';
import { todayKey } from '../model/calendar';
import { emptyState } from '../model/state';
import { type Desktop } from '../tests/desktop/harness';
import { installKeyToFrame } from './typingKeyToFrame';
import { typingDay } from './typingDay';

function argv(name: string): string | undefined {
  const at = process.argv.indexOf(name);
  return at === -1 ? undefined : process.argv[at + 1];
}
const KEYS = Number(argv('--keys')) || 30;
const WARM_UP = 6;
/** `--only a,b`: only the subjects whose names start so. */
const ONLY = argv('--only')?.split(',') ?? null;
const ROUNDS = 2;
const TYPED = 'the lamp by the window is bright ';

/** Style variants of the bare text area: a name and the declarations added to its own style. */
const BARE_VARIANTS: readonly (readonly [string, string])[] = [
  ['as the surface', ''],
  ['no text stroke', '-webkit-text-stroke-width: 0'],
  ['no letter spacing', 'letter-spacing: normal'],
  ['text-rendering optimizeSpeed', 'text-rendering: optimizeSpeed'],
  ['contain strict', 'contain: strict'],
  ['will-change transform', 'will-change: transform'],
  ['overflow-wrap normal', 'overflow-wrap: normal'],
  ['white-space pre (no wrapping)', 'white-space: pre'],
  ['system font', 'font-family: sans-serif'],
  ['no stroke, no letter spacing', '-webkit-text-stroke-width: 0; letter-spacing: normal'],
  ['no kerning, no ligatures', 'font-kerning: none; font-variant-ligatures: none'],
  [
    'all of the above that change the look',
    'text-rendering: optimizeSpeed; white-space: pre; -webkit-text-stroke-width: 0; letter-spacing: normal; font-kerning: none; font-variant-ligatures: none',
  ],
];

/** Variants of the editor's own surface that leave what the user sees as it is. */
const EDITOR_VARIANTS: readonly (readonly [string, string])[] = [
  ['editor as it is', ''],
  ['editor, surface without text stroke', '-webkit-text-stroke-width: 0'],
];

const load = (): string =>
  `load ${loadavg()
    .map((value) => value.toFixed(1))
    .join(' ')} on ${availableParallelism()} cores`;

/** Script: shows the editor or a bare text area in its place, with the style added; marks the surface typed into. */
const SHOW = `
  const editor = document.querySelector('.editor:not([data-bare])');
  const dayText = editor.querySelector('.editor-face').value;
  // A box like the editor's holding the surface given, after the editor, marked by the attribute.
  const boxOf = (mark, face) => {
    const made = document.createElement('div');
    made.className = 'editor';
    made.setAttribute(mark, '');
    face.className = 'editor-face';
    face.spellcheck = false;
    made.append(face);
    editor.after(made);
    return made;
  };
  let box = document.querySelector('.editor[data-bare]');
  if (box === null) {
    const bare = document.createElement('textarea');
    bare.value = dayText;
    box = boxOf('data-bare', bare);
  }
  let lines = document.querySelector('.editor[data-lines]');
  if (lines === null) {
    // The same text in an editable block with one block per line: the shape of a surface whose
    // key in the middle touches one line's layout, not the whole text's.
    const face = document.createElement('div');
    face.contentEditable = 'plaintext-only';
    face.style.overflowY = 'auto';
    for (const line of dayText.split('\\n')) {
      const block = document.createElement('div');
      block.textContent = line === '' ? '\\u200b' : line;
      face.append(block);
    }
    lines = boxOf('data-lines', face);
  }
  let typedIn = document.querySelector('.editor[data-typed-in]');
  if (typedIn === null && arguments[0] === 'typed-in') {
    // A bare text area whose text came in through the editing commands, as typed and pasted text
    // does, instead of through its value.
    const face = document.createElement('textarea');
    typedIn = boxOf('data-typed-in', face);
    face.focus();
    const started = performance.now();
    document.execCommand('insertText', false, dayText);
    window.__typedInMs = performance.now() - started;
  }
  const kind = arguments[0];
  editor.style.display = kind === 'editor' ? '' : 'none';
  box.style.display = kind === 'bare' ? '' : 'none';
  if (typedIn !== null) typedIn.style.display = kind === 'typed-in' ? '' : 'none';
  lines.style.display = kind === 'lines' ? '' : 'none';
  const face = (kind === 'bare' ? box : kind === 'lines' ? lines : kind === 'typed-in' ? typedIn : editor).querySelector('.editor-face');
  if (kind === 'lines') {
    face.style.cssText = 'color: var(--ink); overflow-y: auto; white-space: pre-wrap;' + arguments[1];
    document.querySelectorAll('[data-bench]').forEach((e) => e.removeAttribute('data-bench'));
    face.setAttribute('data-bench', '');
    const middle = face.children[Math.floor(face.children.length / 2)];
    face.focus();
    const range = document.createRange();
    range.setStart(middle.firstChild, middle.firstChild.length);
    range.collapse(true);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    middle.scrollIntoView({ block: 'center' });
    return;
  }
  face.style.cssText = (kind === 'bare' || kind === 'typed-in' ? 'color: var(--ink);' : '') + arguments[1];
  document.querySelectorAll('[data-bench]').forEach((e) => e.removeAttribute('data-bench'));
  face.setAttribute('data-bench', '');
  const text = face.value;
  const caret = text.indexOf('\\n/', Math.floor(text.length / 2));
  face.focus();
  face.setSelectionRange(caret, caret);
  face.blur();
  face.focus();`;

async function typeKeys(desktop: Desktop, count: number): Promise<number[]> {
  const { driver } = desktop;
  await driver.executeScript('window.__keyToFrame.length = 0');
  for (let i = 0; i < count; i++) {
    const ch = TYPED[i % TYPED.length]!;
    await driver
      .actions()
      .sendKeys(ch === ' ' ? Key.SPACE : ch)
      .perform();
    for (let tries = 0; ; tries++) {
      if ((await driver.executeScript<number>('return window.__keyToFrame.length')) > i) break;
      if (tries > 4000) throw new Error('a key press never reached the screen');
      await new Promise((done) => setTimeout(done, 2));
    }
    await new Promise((done) => setTimeout(done, Math.random() * 17));
  }
  return driver.executeScript<number[]>('return window.__keyToFrame.slice()');
}

const median = (values: number[]): number =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

async function run(): Promise<void> {
  const day = typingDay(100_000, 1000, todayKey());
  const state = {
    ...emptyState(),
    journals: { [day.date]: day.text },
    keywords: day.keywords,
    filed: day.filed,
  };
  await inRealProgram(state, 'dovrel-typing-surface-', async (desktop) => {
    const { driver } = desktop;
    await driver.executeScript(`(${installKeyToFrame.toString()})()`);
    console.log(
      `WebKitGTK, day of ${day.text.length} characters, caret in the middle, ${KEYS} keys a variant ` +
        `in ${ROUNDS} turns; median ms from key to frame end`,
    );
    const subjects = [
      ...BARE_VARIANTS.map(([name, style]) => ({ name: `bare: ${name}`, kind: 'bare', style })),
      ...EDITOR_VARIANTS.map(([name, style]) => ({ name, kind: 'editor', style })),
      { name: 'bare: its text put in by editing commands', kind: 'typed-in', style: '' },
      { name: 'editable block, one block per line', kind: 'lines', style: '' },
    ].filter((subject) => ONLY === null || ONLY.some((name) => subject.name.startsWith(name)));
    const samples = new Map<string, number[]>(subjects.map((s) => [s.name, []]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const subject of subjects) {
        await driver.executeScript(SHOW, subject.kind, subject.style);
        await new Promise((done) => setTimeout(done, 300));
        const typed = await typeKeys(desktop, Math.ceil(KEYS / ROUNDS) + WARM_UP);
        samples.get(subject.name)!.push(...typed.slice(WARM_UP));
      }
    }
    const typedIn = await driver.executeScript<number | null>('return window.__typedInMs ?? null');
    if (typedIn !== null)
      console.log(`putting the text in by editing commands took ${typedIn.toFixed(0)} ms`);
    for (const subject of subjects) {
      const values = samples.get(subject.name)!;
      console.log(
        `${subject.name.padEnd(44)} ${median(values).toFixed(1).padStart(7)} ms  ` +
          `(${values.length} keys; ${subject.style || 'no change'}); ${load()}`,
      );
    }
  });
}

await run();
