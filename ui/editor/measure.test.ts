import { expect, test } from 'vitest';
import { menuPlacement } from './measure';

const slashAt = (top: number) => ({ top, left: 100, height: 30 });

test.each([
  ['fits below: under the line', 100, 200, { top: 136, maxHeight: null }],
  ['no room below: above the line', 600, 200, { top: 394, maxHeight: null }],
  [
    'room on neither side, more above: above, held to that room',
    400,
    400,
    { top: 8, maxHeight: 386 },
  ],
  [
    'room on neither side, more below: below, held to that room',
    150,
    600,
    { top: 186, maxHeight: 566 },
  ],
])('%s', (_, top, menuHeight, wanted) => {
  const placed = menuPlacement(slashAt(top), 1100, 760, menuHeight);
  expect({ top: placed.top, maxHeight: placed.maxHeight }).toEqual(wanted);
  // The line holding the slash is never covered.
  const bottom = placed.top + (placed.maxHeight ?? menuHeight);
  expect(placed.top >= top + 30 || bottom <= top).toBe(true);
});

test('keeps the menu inside the window horizontally', () => {
  expect(menuPlacement({ top: 0, left: 1000, height: 20 }, 1100, 760, 100).left).toBe(780);
  expect(menuPlacement({ top: 0, left: 2, height: 20 }, 1100, 760, 100).left).toBe(12);
});
