import { describe, expect, test } from 'vitest';
import {
  changeKindOf,
  closeStep,
  EMPTY_HISTORY,
  HISTORY_LIMIT,
  historyKeyOf,
  recordChange,
  redoStep,
  undoStep,
  type ChangeKind,
  type EditHistory,
} from './history';

/** Types the texts one after another into a history, each change of the given kind. */
function typeAll(kind: ChangeKind, ...texts: string[]): { history: EditHistory; text: string } {
  let history = EMPTY_HISTORY;
  let text = '';
  for (const next of texts) {
    history = recordChange(history, text, next, { start: 0, end: 0 }, next.length, kind);
    text = next;
  }
  return { history, text };
}

/** Every text the history gives back, undoing until nothing is left to undo. */
function undoAll(history: EditHistory, text: string): string[] {
  const seen: string[] = [];
  for (let move = undoStep(history, text); move !== null; move = undoStep(move.history, text)) {
    text = move.text;
    seen.push(text);
  }
  return seen;
}

function letters(text: string): string[] {
  return [...text].map((_, i) => text.slice(0, i + 1));
}

describe('grouping', () => {
  test.each([
    [
      'typing groups into words, the blanks after a word with it',
      'ab cd  e',
      ['ab cd  ', 'ab ', ''],
    ],
    ['a line feed ends a word like a space', 'ab\ncd', ['ab\n', '']],
  ])('%s', (_, typed, undone) => {
    const { history, text } = typeAll('typing', ...letters(typed));
    expect(undoAll(history, text)).toEqual(undone);
  });

  test('deleting backwards groups within a word and stops at the next one', () => {
    let history = EMPTY_HISTORY;
    let text = 'ab cd';
    for (let end = text.length; end > 0; end--) {
      const next = text.slice(0, end - 1);
      history = recordChange(history, text, next, { start: end, end }, end - 1, 'deleting');
      text = next;
    }
    expect(undoAll(history, text)).toEqual(['ab', 'ab cd']);
  });

  test('steps never join, and typing after a step starts a new one', () => {
    let { history, text } = typeAll('typing', 'a');
    history = recordChange(history, text, 'a\n  ', { start: 1, end: 1 }, 4, 'step');
    history = recordChange(history, 'a\n  ', 'a\n  b', { start: 4, end: 4 }, 5, 'typing');
    text = 'a\n  b';
    expect(undoAll(history, text)).toEqual(['a\n  ', 'a', '']);
  });

  test('typing elsewhere than where the last typing ended, or after a closed step, is new', () => {
    let { history } = typeAll('typing', 'a', 'ab');
    history = recordChange(history, 'ab', 'xab', { start: 0, end: 0 }, 1, 'typing');
    expect(history.done).toHaveLength(2);
    history = recordChange(closeStep(history), 'xab', 'xyab', { start: 1, end: 1 }, 2, 'typing');
    expect(history.done).toHaveLength(3);
  });

  test('keeps at most the limit of steps, dropping the oldest', () => {
    let history = EMPTY_HISTORY;
    let text = '';
    for (let i = 0; i < HISTORY_LIMIT + 5; i++) {
      history = recordChange(history, text, text + 'x', { start: 0, end: 0 }, 0, 'step');
      text += 'x';
    }
    expect(history.done).toHaveLength(HISTORY_LIMIT);
  });
});

describe('undo and redo', () => {
  test('give back the text and selection before and the caret after each step', () => {
    const selected = { start: 2, end: 5 };
    const history = recordChange(EMPTY_HISTORY, 'a bcd e', 'a X e', selected, 3, 'step');
    const undone = undoStep(history, 'a X e')!;
    expect(undone.text).toBe('a bcd e');
    expect(undone.selection).toEqual(selected);
    const redone = redoStep(undone.history, undone.text)!;
    expect(redone.text).toBe('a X e');
    expect(redone.selection).toEqual({ start: 3, end: 3 });
    expect(redoStep(redone.history, redone.text)).toBeNull();
  });

  test('a new change ends what could be redone', () => {
    const { history, text } = typeAll('step', 'a', 'ab');
    const undone = undoStep(history, text)!;
    const changed = recordChange(undone.history, 'a', 'ac', { start: 1, end: 1 }, 2, 'step');
    expect(redoStep(changed, 'ac')).toBeNull();
  });

  test('refuse to move when the text no longer holds what the step wrote', () => {
    const { history } = typeAll('step', 'abc');
    expect(undoStep(history, 'xyz')).toBeNull();
    expect(undoStep(EMPTY_HISTORY, '')).toBeNull();
  });
});

test.each([
  ['insertText', 'typing'],
  ['insertLineBreak', 'typing'],
  ['deleteContentBackward', 'deleting'],
  ['deleteContentForward', 'deleting'],
  ['insertFromPaste', 'step'],
  ['deleteWordBackward', 'step'],
  ['', 'step'],
])('input kind %j joins the history as %s', (inputType, kind) => {
  expect(changeKindOf(inputType)).toBe(kind);
});

test.each([
  [{ key: 'z', ctrlKey: true }, 'undo'],
  [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
  [{ key: 'y', ctrlKey: true }, 'redo'],
  [{ key: 'z', metaKey: true }, 'undo'],
  [{ key: 'я', code: 'KeyZ', ctrlKey: true }, 'undo'],
  [{ key: 'z' }, null],
  [{ key: 'z', ctrlKey: true, altKey: true }, null],
  [{ key: 'Y', ctrlKey: true, shiftKey: true }, null],
])('key %j asks for %s', (event, move) => {
  const full = {
    code: '',
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...event,
  };
  expect(historyKeyOf(full)).toBe(move);
});
