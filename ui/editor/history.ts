import { joinFilingEffects, type FilingEffect } from '../../model/filingEffect';
import { textChange } from '../../model/textChange';

/** A selection of the writing surface, from start to end. */
export interface TextSelection {
  readonly start: number;
  readonly end: number;
}

/**
 * How a change came about, which decides whether it joins the step before it: `typing` (text
 * typed at the caret), `deleting` (one character deleted at the caret) or `step` (a clip key, a
 * paste, a menu pick, a cut or any other edit, always a step of its own).
 */
export type ChangeKind = 'typing' | 'deleting' | 'step';

/** One undoable step: at `at`, `removed` was replaced by `inserted`. */
export interface HistoryStep {
  readonly kind: ChangeKind;
  readonly at: number;
  readonly removed: string;
  readonly inserted: string;
  /** The selection before the step, given back by its undo. */
  readonly before: TextSelection;
  /** The caret after the step, given back by its redo. */
  readonly after: number;
  /** What filing did to the notebooks and filed keys along with the step, taken back by its undo. */
  readonly filing: FilingEffect | null;
}

/**
 * The undo history of one day's editor: the steps that can be undone, newest last, the steps
 * that can be redone, next first, and whether the newest step may still grow by more typing.
 */
export interface EditHistory {
  readonly done: readonly HistoryStep[];
  readonly undone: readonly HistoryStep[];
  readonly open: boolean;
}

/**
 * What an undo or redo gives: the text and selection to show, the history after it, and the step
 * it moved over.
 */
export interface HistoryMove {
  readonly text: string;
  readonly selection: TextSelection;
  readonly history: EditHistory;
  readonly step: HistoryStep;
}

/** The most steps a history keeps; the oldest go first. */
export const HISTORY_LIMIT = 500;

/** An empty history, as a new day's editor starts with. */
export const EMPTY_HISTORY: EditHistory = { done: [], undone: [], open: false };

function isBlank(ch: string | undefined): boolean {
  return ch === ' ' || ch === '\t' || ch === '\n';
}

/**
 * Whether the change extends the step before it, as typing in a text field groups into words: a
 * run of typing grows until a word starts after a blank, and a run of deleting in one direction
 * grows until it crosses into the next word.
 */
function joins(last: HistoryStep, next: HistoryStep): boolean {
  if (last.kind !== next.kind || next.kind === 'step') return false;
  if (next.kind === 'typing') {
    if (next.removed !== '' || next.at !== last.at + last.inserted.length) return false;
    return !(isBlank(last.inserted.at(-1)) && !isBlank(next.inserted[0]));
  }
  if (last.inserted !== '' || next.inserted !== '') return false;
  if (next.at + next.removed.length === last.at) {
    // Backwards: the new character lies before the run deleted so far.
    return !(isBlank(last.removed[0]) && !isBlank(next.removed.at(-1)));
  }
  if (next.at === last.at) {
    return !(isBlank(last.removed.at(-1)) && !isBlank(next.removed[0]));
  }
  return false;
}

function joined(last: HistoryStep, next: HistoryStep): HistoryStep {
  const filing = joinFilingEffects(last.filing, next.filing);
  if (next.kind === 'typing') {
    return { ...last, inserted: last.inserted + next.inserted, after: next.after, filing };
  }
  if (next.at < last.at) {
    const removed = next.removed + last.removed;
    return { ...last, at: next.at, removed, after: next.after, filing };
  }
  return { ...last, removed: last.removed + next.removed, after: next.after, filing };
}

/**
 * The history after the text changed from old to next: the change becomes a new step, or grows
 * the newest one when it continues the same typing or deleting within a word. Anything that was
 * undone can no longer be redone. A change that changed nothing leaves the history as it is.
 * `filing` is what filing did along with the change.
 */
export function recordChange(
  history: EditHistory,
  old: string,
  next: string,
  before: TextSelection,
  after: number,
  kind: ChangeKind,
  filing: FilingEffect | null = null,
): EditHistory {
  if (old === next) return history;
  const { prefix, suffix } = textChange(old, next);
  const step: HistoryStep = {
    kind,
    at: prefix,
    removed: old.slice(prefix, old.length - suffix),
    inserted: next.slice(prefix, next.length - suffix),
    before,
    after,
    filing,
  };
  const last = history.done.at(-1);
  if (history.open && last !== undefined && joins(last, step)) {
    return { done: [...history.done.slice(0, -1), joined(last, step)], undone: [], open: true };
  }
  const done = [...history.done, step];
  return { done: done.slice(-HISTORY_LIMIT), undone: [], open: kind !== 'step' };
}

/** The history with its newest step closed, so the next typing starts a step of its own. */
export function closeStep(history: EditHistory): EditHistory {
  return history.open ? { ...history, open: false } : history;
}

/** Whether the text holds the expected stretch at a position. */
function holds(text: string, at: number, expected: string): boolean {
  return text.startsWith(expected, at);
}

/**
 * Takes back the newest step from the text. None when there is nothing to undo, or when the text
 * no longer holds what that step wrote (it was changed from elsewhere).
 */
export function undoStep(history: EditHistory, text: string): HistoryMove | null {
  const step = history.done.at(-1);
  if (step === undefined || !holds(text, step.at, step.inserted)) return null;
  return {
    text: text.slice(0, step.at) + step.removed + text.slice(step.at + step.inserted.length),
    selection: step.before,
    history: { done: history.done.slice(0, -1), undone: [step, ...history.undone], open: false },
    step,
  };
}

/**
 * Makes the step undone last again. None when there is nothing to redo, or when the text no
 * longer holds what that step replaced.
 */
export function redoStep(history: EditHistory, text: string): HistoryMove | null {
  const step = history.undone[0];
  if (step === undefined || !holds(text, step.at, step.removed)) return null;
  return {
    text: text.slice(0, step.at) + step.inserted + text.slice(step.at + step.removed.length),
    selection: { start: step.after, end: step.after },
    history: { done: [...history.done, step], undone: history.undone.slice(1), open: false },
    step,
  };
}

/**
 * The history with the filing effect of the newest step replaced, as after a redo, which files
 * again and may do so differently than the first time.
 */
export function withNewestFiling(history: EditHistory, filing: FilingEffect | null): EditHistory {
  const last = history.done.at(-1);
  if (last === undefined || last.filing === filing) return history;
  return { ...history, done: [...history.done.slice(0, -1), { ...last, filing }] };
}

/**
 * The filing effects of the newest steps that only deleted text from the stretch starting at
 * `from`, newest first: the deletions that shrank a clip before the edit that removes it.
 */
export function shrinkingEffects(history: EditHistory, from: number): FilingEffect[] {
  const effects: FilingEffect[] = [];
  for (let i = history.done.length - 1; i >= 0; i--) {
    const step = history.done[i]!;
    if (step.inserted !== '' || step.at < from) break;
    if (step.filing !== null) effects.push(step.filing);
  }
  return effects;
}

/** How a change reported by the surface joins the history, by the engine's kind of input. */
export function changeKindOf(inputType: string): ChangeKind {
  if (inputType === 'insertText' || inputType === 'insertLineBreak') return 'typing';
  if (inputType === 'insertParagraph') return 'typing';
  if (inputType === 'deleteContentBackward' || inputType === 'deleteContentForward') {
    return 'deleting';
  }
  return 'step';
}

/**
 * Which history move a key asks for: Ctrl+Z (Cmd+Z) undoes, Ctrl+Shift+Z and Ctrl+Y redo. The
 * letter is read from the key, or from the key's place on the keyboard when the layout types no
 * Latin letter there. None for any other key.
 */
export function historyKeyOf(event: {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
}): 'undo' | 'redo' | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  const letter = /^[a-z]$/.test(key)
    ? key
    : event.code === 'KeyZ'
      ? 'z'
      : event.code === 'KeyY'
        ? 'y'
        : '';
  if (letter === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (letter === 'y' && !event.shiftKey) return 'redo';
  return null;
}
