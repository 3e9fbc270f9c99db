/**
 * A write storm: a seeded, repeatable list of journal operations, and every state the journal
 * passes through while they are applied. The same list runs through the real store in the page
 * and, here, through a store without a host, so the checker knows each state the page can reach.
 */
import { applyJournalWithFiling, applyOpenClipFiling } from '../../model/filing';
import { addKeyword, renameKeyword } from '../../model/keywords';
import { emptyState, normalizeState, writeNotebook, type JournalState } from '../../model/state';
import { markdownToState } from '../../store/markdown';

/** One operation of the storm, as the page's store operations take it. */
export type StormAction =
  | { readonly kind: 'setBody'; readonly date: string; readonly text: string }
  | { readonly kind: 'commitBody'; readonly date: string }
  | { readonly kind: 'setNotebook'; readonly slug: string; readonly text: string }
  | { readonly kind: 'addKeyword'; readonly name: string }
  | { readonly kind: 'renameKeyword'; readonly from: string; readonly to: string }
  | { readonly kind: 'import' };

/**
 * One step: an operation, then a pause of `delay` ms (long pauses let the write-behind run), then,
 * with `flush`, a wait for the journal to be written.
 */
export interface StormStep {
  readonly action: StormAction;
  readonly delay: number;
  readonly flush: boolean;
}

/** A storm and its states: `states[j]` is the journal after the first `j` steps. */
export interface StormPlan {
  readonly steps: readonly StormStep[];
  readonly states: readonly JournalState[];
}

/** A small seeded generator of numbers in [0, 1) (mulberry32): the same seed, the same storm. */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEYWORDS = ['idea', 'work-log', 'book', 'gym', 'travel', 'garden', 'music', 'ideas'];
const WORDS = [
  'lamp',
  'call Åsa',
  'read ✓',
  '日記 page',
  'buy milk',
  'fix the gate',
  'long walk',
  'émigré notes',
  'plan Q3',
  '"quoted" \\ text',
  'tab\there',
];

/** Days of one past year: never today, which the shell shows and may touch itself. */
function dayPool(count: number): string[] {
  const days: string[] = [];
  for (let i = 0; i < count; i += 1) {
    const date = new Date(Date.UTC(2023, 0, 1 + i * 3));
    days.push(date.toISOString().slice(0, 10));
  }
  return days;
}

const DAYS = dayPool(40);

/** The document the storm's imports read: a journal of its own, in the export format. */
export function importedJournal(seed: number): JournalState {
  const random = seededRandom(seed ^ 0x5eed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
  const journals: Record<string, string> = {};
  for (const day of DAYS.slice(0, 12 + Math.floor(random() * 20))) {
    journals[day] = `imported ${pick(WORDS)}\n/idea ${pick(WORDS)} from the import\n\nafter\n`;
  }
  return {
    version: 2,
    journals,
    keywords: ['idea', 'travel'],
    notebooks: { idea: '', travel: `2023-01-01 — ${pick(WORDS)}\n`, archive: 'kept\n' },
    filed: [],
  };
}

/**
 * The next operation for the journal as it stands: mostly typing on a day (new clips, closed
 * clips, lines added, days emptied), sometimes notebooks, keywords, renames and imports.
 */
function nextAction(random: () => number, state: JournalState): StormAction {
  const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
  const roll = random();
  const date = pick(DAYS);
  const current = state.journals[date] ?? '';
  if (roll < 0.5) {
    const shape = random();
    let text: string;
    if (shape < 0.1) {
      text = '';
    } else if (shape < 0.4 && state.keywords.length > 0) {
      // A clip, closed by an empty line or left open at the end of the day.
      const keyword = pick(state.keywords);
      const close = random() < 0.6 ? '\n\n' : '\n';
      text = `${current}/${keyword} ${pick(WORDS)} ${Math.floor(random() * 1000)}${close}`;
    } else if (shape < 0.55) {
      text = `${current}  more of the clip ${pick(WORDS)}\n`;
    } else if (shape < 0.65) {
      // A long day, tens of kilobytes, so that its write takes a moment.
      text = `${pick(WORDS)}\n${`${pick(WORDS)} `.repeat(2000 + Math.floor(random() * 10000))}\n`;
    } else {
      text = `${current}${pick(WORDS)}\n`;
    }
    return { kind: 'setBody', date, text };
  }
  if (roll < 0.58) return { kind: 'commitBody', date };
  if (roll < 0.7) {
    const slugs = Object.keys(state.notebooks);
    const slug = slugs.length > 0 && random() < 0.8 ? pick(slugs) : pick(KEYWORDS);
    const text = state.notebooks[slug] ?? '';
    return {
      kind: 'setNotebook',
      slug,
      text: random() < 0.15 ? '' : `${text}2023-02-01 — ${pick(WORDS)}\n`,
    };
  }
  if (roll < 0.82) return { kind: 'addKeyword', name: pick(KEYWORDS) };
  if (roll < 0.96) {
    const from = state.keywords.length > 0 ? pick(state.keywords) : pick(KEYWORDS);
    return { kind: 'renameKeyword', from, to: pick(KEYWORDS) };
  }
  return { kind: 'import' };
}

/** The pause after a step: mostly typing speed, sometimes long enough for a write. */
function nextDelay(random: () => number): number {
  const roll = random();
  if (roll < 0.7) return Math.floor(random() * 30);
  return 300 + Math.floor(random() * 150);
}

/**
 * The journal after one operation, by the model functions the store's operations apply. This is
 * the store's working state, the one it writes, which runs ahead of what views see when a commit
 * files nothing new.
 */
export function applyAction(
  state: JournalState,
  action: StormAction,
  imported: JournalState,
): JournalState {
  switch (action.kind) {
    case 'setBody':
      return applyJournalWithFiling(
        state,
        action.date,
        state.journals[action.date] ?? '',
        action.text,
      );
    case 'commitBody':
      return applyOpenClipFiling(state, action.date, state.journals[action.date] ?? '').state;
    case 'setNotebook':
      return writeNotebook(state, action.slug, action.text);
    case 'addKeyword':
      return addKeyword(state, action.name);
    case 'renameKeyword':
      return renameKeyword(state, action.from, action.to);
    case 'import':
      return normalizeState(imported);
  }
}

/**
 * The storm of `length` steps for a seed, starting from `start`, with the import reading
 * `importDocument` (an export text), and every state along the way.
 */
export function planStorm(
  seed: number,
  start: JournalState,
  length: number,
  importDocument: string,
): StormPlan {
  const random = seededRandom(seed);
  const imported = markdownToState(importDocument) ?? emptyState();
  let state = normalizeState(start);
  const states: JournalState[] = [state];
  const steps: StormStep[] = [];
  // A burst: several steps without a pause, so that one write carries many files.
  let burst = 0;
  for (let i = 0; i < length; i += 1) {
    const action = nextAction(random, state);
    state = applyAction(state, action, imported);
    states.push(state);
    if (burst === 0 && random() < 0.05) burst = 5 + Math.floor(random() * 15);
    const delay = burst > 0 ? 0 : nextDelay(random);
    burst = Math.max(0, burst - 1);
    steps.push({ action, delay, flush: random() < 0.08 });
  }
  return { steps, states };
}
