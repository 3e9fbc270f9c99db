import { describe, expect, test } from 'vitest';
import { keywordRefusal, nearestKeywordName } from './keywordNames';

const KEYWORDS = ['idea', 'idea-2', 'work'];

describe('a name refused as a new keyword', () => {
  test.each([
    // name, why, the nearest name that works
    ['Work Log', 'shape', 'work-log'],
    ['my_notes', 'shape', 'my-notes'],
    ['a--b', 'shape', 'a-b'],
    ['a/b', 'shape', 'a-b'],
    ['-a', 'shape', 'a'],
    ['idea-', 'shape', 'idea-3'],
    ['9lives', 'shape', 'lives'],
    ['Идея Дня', 'shape', 'идея-дня'],
    ['a😀', 'shape', 'a'],
    ['!!!', 'shape', null],
    ['123', 'shape', null],
    ['a'.repeat(49), 'too-long', 'a'.repeat(48)],
    [`${'a'.repeat(47)}-b`, 'too-long', 'a'.repeat(47)],
    ['con', 'reserved', 'con-2'],
    ['COM1', 'reserved', 'com1-2'],
    ['nul', 'reserved', 'nul-2'],
    ['idea', 'taken', 'idea-3'],
    ['/Work ', 'taken', 'work-2'],
    ['', 'empty', null],
    ['  ', 'empty', null],
  ])('%j: %s, nearest %j', (name, why, nearest) => {
    expect(keywordRefusal(KEYWORDS, name)).toBe(why);
    expect(nearestKeywordName(KEYWORDS, name)).toBe(nearest);
  });

  test.each(['notes', '/Idée', 'work-log', 'com10', 'console', 'идея'])(
    '%j can be a keyword, and nothing nearer is offered',
    (name) => {
      expect(keywordRefusal(KEYWORDS, name)).toBeNull();
      expect(nearestKeywordName(KEYWORDS, name)).toBeNull();
    },
  );

  test('renaming: the keyword’s own name is no refusal, another keyword’s is', () => {
    expect(keywordRefusal(KEYWORDS, 'Idea', 'idea')).toBeNull();
    expect(keywordRefusal(KEYWORDS, 'work', 'idea')).toBe('taken');
    expect(nearestKeywordName(KEYWORDS, 'Work Log', 'idea')).toBe('work-log');
  });

  test('a numbered name stays within the longest slug', () => {
    const long = 'b'.repeat(48);
    expect(nearestKeywordName([long], long)).toBe(`${'b'.repeat(46)}-2`);
  });
});
