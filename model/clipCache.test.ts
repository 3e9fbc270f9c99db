import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips } from './clips';
import { clipsAfterEdit, clipsOf } from './clipCache';

const KEYWORDS = ['idea', 'work', 'idea-x'];

/** Lines that make and break clips: tokens, indentation, blank lines, near-tokens. */
const line = fc.constantFrom(
  '',
  ' ',
  '  ',
  '\t',
  '/idea a',
  '/idea',
  '/idea ',
  '  /work b',
  '/work',
  '/idea-x y',
  '/idea-',
  '/misc z',
  '  more',
  'plain words',
  '/',
  ' /idea c',
);
const text = fc.array(line, { maxLength: 30 }).map((lines) => lines.join('\n'));
/** Small pieces an edit puts in: each can start, end, join or split a clip. */
const piece = fc.constantFrom('', ' ', '\n', '\n ', '/', '/idea ', 'a', 'x\n', '\t', '-', '\n\n');

describe('clipsAfterEdit', () => {
  test('gives the clips findClips gives for the edited text', () => {
    fc.assert(
      fc.property(text, fc.nat(), fc.nat(4), piece, (before, at, removed, inserted) => {
        const start = before.length === 0 ? 0 : at % (before.length + 1);
        const end = Math.min(before.length, start + removed);
        const after = before.slice(0, start) + inserted + before.slice(end);
        const old = findClips(before, KEYWORDS);
        expect(clipsAfterEdit(before, old, after, KEYWORDS)).toEqual(findClips(after, KEYWORDS));
      }),
      { numRuns: 3000 },
    );
  });

  test.each([
    ['a space at the start of the next line joins it', '/idea a\nb', '/idea a\n b'],
    ['a token completed by a blank', 'x\n/idea', 'x\n/idea '],
    ['a slug lengthened into another keyword', '/idea a\n/work b', '/idea-x a\n/work b'],
    ['a line feed removed between two clips', '/idea a\n/work b', '/idea a/work b'],
    ['an indented token stops being one', '/idea a\n  /work b\n  c', '/idea a\n  /wrk b\n  c'],
  ])('%s', (_name, before, after) => {
    const old = findClips(before, KEYWORDS);
    expect(clipsAfterEdit(before, old, after, KEYWORDS)).toEqual(findClips(after, KEYWORDS));
  });
});

describe('clipsOf', () => {
  test('answers again from what it remembers, per keyword list', () => {
    const keywords = ['idea'];
    const first = clipsOf('/idea a\n', keywords);
    expect(clipsOf('/idea a\n', keywords)).toBe(first);
    expect(clipsOf('/idea a\n', ['work'])).toEqual([]);
    expect(clipsOf('/idea ab\n', keywords)).toEqual(findClips('/idea ab\n', keywords));
  });
});
