import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { lowerBound, textChange } from './textChange';

describe('textChange', () => {
  test.each([
    ['abc', 'abc', 3, 0],
    ['abc', 'abXc', 2, 1],
    ['aaa', 'aa', 2, 0],
    ['', 'x', 0, 0],
    ['xab', 'ab', 0, 2],
  ])('%j to %j shares %i at the start and %i at the end', (a, b, prefix, suffix) => {
    expect(textChange(a, b)).toEqual({ prefix, suffix });
  });

  test('finds the changed stretch of long texts, across and inside compared blocks', () => {
    fc.assert(
      fc.property(
        fc.string({ unit: fc.constantFrom('a', 'b', '\n'), maxLength: 3000 }),
        fc.nat(),
        fc.nat(600),
        fc.string({ unit: fc.constantFrom('a', 'c'), maxLength: 5 }),
        (text, at, removed, inserted) => {
          const start = at % (text.length + 1);
          const edited = text.slice(0, start) + inserted + text.slice(start + removed);
          const { prefix, suffix } = textChange(text, edited);
          expect(prefix + suffix).toBeLessThanOrEqual(Math.min(text.length, edited.length));
          expect(edited.startsWith(text.slice(0, prefix))).toBe(true);
          expect(
            text[prefix] === edited[prefix] && prefix < Math.min(text.length, edited.length),
          ).toBe(false);
          expect(edited.endsWith(text.slice(text.length - suffix))).toBe(true);
          const room = Math.min(text.length, edited.length) - prefix;
          expect(suffix === room || text.at(-suffix - 1) !== edited.at(-suffix - 1)).toBe(true);
        },
      ),
    );
  });
});

test('lowerBound finds the first element at least the value', () => {
  const list = [1, 3, 3, 7];
  expect([0, 1, 3, 4, 8].map((v) => lowerBound(list, v, (x) => x))).toEqual([0, 0, 1, 3, 4]);
});
