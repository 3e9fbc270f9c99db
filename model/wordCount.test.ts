import { describe, expect, it } from 'vitest';
import { countLabels, countText } from './wordCount';

describe('countText', () => {
  it.each([
    ['', 0, 0],
    ['\n\n', 0, 0],
    ['one', 1, 3],
    ['  two   words \n', 2, 14],
    ["don't stop, well-kept — fine", 4, 28],
    ['/idea buy a lamp\n\tand a shade', 7, 28],
    ['Grüße aus Köln', 3, 14],
    ['日本', 1, 2],
    ['a 👋🏽 b', 2, 6],
    ['1,200 words', 3, 11],
  ])('%j has %i words and %i characters', (text, words, characters) => {
    expect(countText(text)).toEqual({ words, characters });
  });

  it('says one and many', () => {
    expect(countLabels({ words: 1, characters: 1 })).toEqual({
      words: '1 word',
      characters: '1 character',
    });
    expect(countLabels({ words: 1200, characters: 0 })).toEqual({
      words: '1,200 words',
      characters: '0 characters',
    });
  });
});
