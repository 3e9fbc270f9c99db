import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips } from '../../model/clips';
import { alignmentPrefixText, alignmentSpaces, type MeasureWidth } from './alignment';

/** A proportional font: slashes are narrow, spaces middling, everything else wide. */
const proportional: MeasureWidth = (text) => {
  let width = 0;
  for (const ch of text) width += ch === '/' ? 5 : ch === ' ' ? 6 : ch === '\t' ? 24 : 12;
  return Math.round(width);
};

/** The most spaces not wider than the text (at least one), found by trying every count. */
function bruteForce(text: string, measure: MeasureWidth): number {
  const target = measure(text);
  let count = 1;
  while (measure(' '.repeat(count + 1)) <= target) count++;
  return count;
}

describe('alignmentPrefixText', () => {
  test.each([
    ['/idea buy a lamp', '/idea '],
    ['x\n \t/idea   buy', ' \t/idea   '],
    ['/idea\n  buy', '/idea'],
    ['a\n\n/work-log go', '/work-log '],
  ])('for %j it is %j', (text, prefix) => {
    const clip = findClips(text, ['idea', 'work-log'])[0]!;
    expect(alignmentPrefixText(text, clip)).toBe(prefix);
  });
});

describe('alignmentSpaces', () => {
  test.each([
    ['monospace', (t: string) => t.length * 10, '/idea ', 6],
    ['proportional', proportional, '/idea ', 9],
    ['proportional with indentation', proportional, '\t/idea  ', 14],
    ['narrower than one space', proportional, '/', 1],
  ])('%s: %j gives %i spaces', (_name, measure, prefix, count) => {
    expect(alignmentSpaces(prefix, measure)).toBe(' '.repeat(count));
  });

  test.each([
    ['an empty prefix', '', proportional],
    ['a prefix that renders with no width', '/idea ', () => 0],
    ['a space that renders with no width', '/idea ', (t: string) => (t.trim() === '' ? 0 : 40)],
    ['a width that is not a number', '/idea ', () => Number.NaN],
  ])('%s gives one space', (_name, prefix, measure) => {
    expect(alignmentSpaces(prefix, measure)).toBe(' ');
  });

  test('without a surface it is one space per prefix character, at least one', () => {
    expect(alignmentSpaces(' \t/idea ', null)).toBe(' '.repeat(8));
    expect(alignmentSpaces('', null)).toBe(' ');
  });

  test('finds the widest fitting run for any prefix and space width', () => {
    fc.assert(
      fc.property(
        fc.string({ unit: fc.constantFrom('/', 'a', 'W', ' ', '\t'), minLength: 1, maxLength: 60 }),
        fc.integer({ min: 1, max: 40 }),
        (prefix, spaceTenths) => {
          const measure: MeasureWidth = (t) =>
            Math.round(
              [...t].reduce(
                (w, ch) => w + (ch === ' ' ? spaceTenths / 10 : ch === '\t' ? 30 : 9),
                0,
              ),
            );
          const got = alignmentSpaces(prefix, measure).length;
          const best = bruteForce(prefix, measure);
          if (measure(' ') <= 0) expect(got).toBe(1);
          else if (best <= 256) expect(got).toBe(best);
          // Past 256 spaces the doubling stops: the answer still fits, if not the widest run.
          else expect(measure(' '.repeat(got))).toBeLessThanOrEqual(measure(prefix));
        },
      ),
    );
  });
});
