import { describe, expect, test } from 'vitest';
import { markText, parseMarked } from './caretNotation';

describe('the caret notation', () => {
  test.each<[string, string, number, number]>([
    ['ab|c', 'abc', 2, 2],
    ['|', '', 0, 0],
    ['a[bc]', 'abc', 1, 3],
    ['[]x', 'x', 0, 0],
  ])('%j is %j selected from %i to %i, and back', (marked, text, start, end) => {
    expect(parseMarked(marked)).toEqual({ text, start, end });
    expect(markText(text, start, end)).toBe(
      start === end ? text.slice(0, start) + '|' + text.slice(start) : marked,
    );
  });

  test('a text without a mark has its caret at the end; a backward selection marks the same', () => {
    expect(parseMarked('abc')).toEqual({ text: 'abc', start: 3, end: 3 });
    expect(markText('abc', 3, 1)).toBe('a[bc]');
  });
});
