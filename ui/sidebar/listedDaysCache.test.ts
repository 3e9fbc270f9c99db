import { describe, expect, it } from 'vitest';
import { sameListing } from './listedDaysCache';

// A day named like a prototype member must count like any other.
const BASE = { '2025-03-13': 'yesterday', '2025-03-14': 'today', ['__proto__']: 'odd name' };

describe('sameListing', () => {
  it.each([
    ['the same journal', BASE, true],
    ['a day typed on', { ...BASE, '2025-03-14': 'today, more' }, true],
    ['a day made blank', { ...BASE, '2025-03-14': ' \n' }, false],
    ['the odd name removed', { '2025-03-13': 'yesterday', '2025-03-14': 'today', x: '' }, false],
    ['a day emptied', { ...BASE, '2025-03-13': '' }, false],
    ['a day added', { ...BASE, '2025-03-12': 'new' }, false],
    ['a day renamed', { '2025-03-12': 'yesterday', '2025-03-14': 'today' }, false],
  ])('%s', (_name, next, same) => {
    expect(sameListing(BASE, next)).toBe(same);
  });

  it('a blank day that stays blank keeps the listing', () => {
    const blank = { '2025-03-14': '' };
    expect(sameListing(blank, { '2025-03-14': '   ' })).toBe(true);
  });

  it('a day that gets its first text changes the listing', () => {
    expect(sameListing({ '2025-03-14': '' }, { '2025-03-14': 'a' })).toBe(false);
  });
});
