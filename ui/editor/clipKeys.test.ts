import { describe, expect, test } from 'vitest';
import { findClips } from '../../model/clips';
import { alignmentPrefixText, alignmentSpaces } from './alignment';
import {
  continueClip,
  insertionRange,
  leaveClip,
  leaveEmptyContinuation,
  normalizeLineEnds,
  pasteIntoClip,
  type PrefixOf,
} from './clipKeys';
import { markText, parseMarked } from './testing/caretNotation';

const KEYWORDS = ['idea', 'work'];

/** One space per prefix character, as without a surface to measure. */
function unmeasured(text: string): PrefixOf {
  return (clip) => alignmentSpaces(alignmentPrefixText(text, clip), null);
}

const parse = parseMarked;
const mark = (text: string, caret: number): string => markText(text, caret);

describe('insertionRange', () => {
  test.each([
    ['outside clips the selection stays', 'hello [wor]ld', 'hello [wor]ld'],
    [
      'caret in the keyword moves to the end of the first line',
      '/id|ea buy\n  more',
      '/idea buy|\n  more',
    ],
    ['caret before the slash moves too', '|/idea buy', '/idea buy|'],
    ['selection within the token and blanks', '/i[dea ]buy', '/idea buy|'],
    ['selection from the token into the content', '/i[dea bu]y', '/idea [bu]y'],
    ['caret at an indented line start skips the indentation', '/idea a\n|  b', '/idea a\n  |b'],
    ['selection ending inside the indentation is raised', '/idea a\n[ ] b', '/idea a\n  |b'],
    ['one-line clip with nothing after its token', '|/idea \nx', '/idea |\nx'],
  ])('%s', (_name, before, after) => {
    const { text, start, end } = parse(before);
    const clip = findClips(text, KEYWORDS).find(
      (c) => c.tokenStart <= start && start <= c.contentEnd,
    );
    const range = insertionRange(text, start, end, clip);
    const shown =
      range.pos === range.stop
        ? mark(text, range.pos)
        : `${text.slice(0, range.pos)}[${text.slice(range.pos, range.stop)}]${text.slice(range.stop)}`;
    expect(shown).toBe(after);
  });

  test('positions are limited to the text', () => {
    expect(insertionRange('abc', -4, 99, undefined)).toEqual({ pos: 0, stop: 3 });
    expect(insertionRange('abc', 2, 1, undefined)).toEqual({ pos: 2, stop: 2 });
  });
});

describe('continueClip', () => {
  test.each([
    ['end of a clip line', '/idea buy a lamp|', '/idea buy a lamp\n      |'],
    ['middle of the content splits it', '/idea buy| a lamp', '/idea buy\n      | a lamp'],
    ['inside the token opens after the first line', '/id|ea buy\n  x', '/idea buy\n      |\n  x'],
    [
      'a selection into the content replaces from the content on',
      '/i[dea bu]y',
      '/idea \n      |y',
    ],
    [
      'start of a continuation line goes after its indentation',
      '/idea a\n|  b',
      '/idea a\n  \n      |b',
    ],
    ['indented token: the prefix holds the indentation', '\t/work  go|', '\t/work  go\n        |'],
    ['outside any clip it is a plain line feed', 'plain |text', 'plain \n|text'],
    ['a selection outside clips is replaced', 'pl[ain te]xt', 'pl\n|xt'],
  ])('%s', (_name, before, after) => {
    const { text, start, end } = parse(before);
    const result = continueClip(text, start, end, KEYWORDS, unmeasured(text));
    expect(mark(result.text, result.caret)).toBe(after);
  });

  test('the new line continues the same clip', () => {
    const text = '/idea buy a lamp\nafter';
    const result = continueClip(text, 16, 16, KEYWORDS, unmeasured(text));
    const typed = result.text.slice(0, result.caret) + 'x' + result.text.slice(result.caret);
    const clips = findClips(typed, KEYWORDS);
    expect(clips).toHaveLength(1);
    expect(clips[0]!.text).toBe('buy a lamp\nx');
  });
});

describe('leaveClip', () => {
  test.each([
    ['a clip at the end of the text is finished', '/idea buy|', '/idea buy\n\n|'],
    [
      'a clip followed by text moves to the next line',
      '/id|ea buy\n  more\nafter',
      '/idea buy\n  more\n|after',
    ],
    ['a clip with a final line feed moves past it', '/idea buy|\n', '/idea buy\n|'],
    ['caret right before the slash counts as inside', 'x\n|/idea a', 'x\n/idea a\n\n|'],
  ])('%s', (_name, before, after) => {
    const { text, start } = parse(before);
    const result = leaveClip(text, start, KEYWORDS);
    expect(result && mark(result.text, result.caret)).toBe(after);
  });

  test('outside any clip there is no result', () => {
    expect(leaveClip('just text', 4, KEYWORDS)).toBeNull();
    expect(leaveClip('/other x', 3, KEYWORDS)).toBeNull();
  });
});

describe('pasteIntoClip', () => {
  test.each([
    [
      'three lines with CR LF',
      '/idea |',
      'one\r\ntwo\r\nthree',
      '/idea one\n      two\n      three|',
    ],
    ['lone CR becomes a line feed', '/idea a|', 'b\rc', '/idea ab\n      c|'],
    ['one line is inserted as it is', '/idea a| z', 'bc', '/idea abc| z'],
    [
      'a paste on the token goes after the first line',
      '/i|dea a\n  b',
      'x\ny',
      '/idea ax\n      y|\n  b',
    ],
    ['outside clips the lines are kept as pasted', 'a|', 'b\r\nc', 'ab\nc|'],
    ['an empty clipboard removes the selection', '/idea [abc]', '', '/idea |'],
  ])('%s', (_name, before, pasted, after) => {
    const { text, start, end } = parse(before);
    const result = pasteIntoClip(text, start, end, pasted, KEYWORDS, unmeasured(text));
    expect(mark(result.text, result.caret)).toBe(after);
  });

  test('every pasted line stays in the clip', () => {
    const text = '/idea start\nafter';
    const result = pasteIntoClip(text, 11, 11, ' one\ntwo\nthree', KEYWORDS, unmeasured(text));
    expect(findClips(result.text, KEYWORDS)[0]!.text).toBe('start one\ntwo\nthree');
  });
});

test('normalizeLineEnds turns CR LF and lone CR into line feeds', () => {
  expect(normalizeLineEnds('a\r\nb\rc\n\r\nd\r')).toBe('a\nb\nc\n\nd\n');
});

describe('leaveEmptyContinuation', () => {
  test.each([
    ['blanks at the end of the day', '/idea buy\n    |', '/idea buy\n|'],
    ['blanks in the middle of a clip', '/idea a\n  |\n  b', '/idea a\n|\n  b'],
    ['caret before the blanks', '/idea a\n| \t ', '/idea a\n|'],
    ['a line with text', '/idea a\n  b|', null],
    ['the clip first line', '/idea |', null],
    ['outside any clip', 'plain\n   |', null],
    ['an empty line after the clip', '/idea a\n|', null],
  ])('%s', (_, marked, wanted) => {
    const { text, start, end } = parse(marked);
    const result = leaveEmptyContinuation(text, start, end, KEYWORDS);
    expect(result === null ? null : mark(result.text, result.caret)).toBe(wanted);
  });

  test('a selection is left to the ordinary Enter', () => {
    expect(leaveEmptyContinuation('/idea a\n   ', 9, 11, KEYWORDS)).toBeNull();
  });
});
