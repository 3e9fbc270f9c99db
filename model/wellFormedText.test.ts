import { describe, expect, test } from 'vitest';
import { wellFormedText } from './wellFormedText';

describe('wellFormedText', () => {
  test.each([
    ['plain text', 'a lamp', 'a lamp'],
    ['a whole pair', 'a \uD83D\uDCA1 lamp', 'a \uD83D\uDCA1 lamp'],
    ['a high half alone', 'a \uD83D lamp', 'a \uFFFD lamp'],
    ['a low half alone', 'a \uDCA1 lamp', 'a \uFFFD lamp'],
    ['a high half at the end', 'lamp\uD83D', 'lamp\uFFFD'],
    ['two high halves, then a low one', '\uD83D\uD83D\uDCA1', '\uFFFD\uD83D\uDCA1'],
    ['reversed halves', '\uDCA1\uD83D', '\uFFFD\uFFFD'],
  ])('%s', (_name, text, expected) => {
    const result = wellFormedText(text);
    expect(result).toBe(expected);
    expect(result.length).toBe(text.length);
    // What is left survives UTF-8.
    expect(new TextDecoder().decode(new TextEncoder().encode(result))).toBe(result);
  });

  test('gives back the very text when there is nothing to replace', () => {
    const text = 'x'.repeat(10);
    expect(wellFormedText(text)).toBe(text);
  });
});
