import { describe, expect, it } from 'vitest';
import { shellKeyAction, type KeyPress } from './shellKeys';

function press(key: string, mods: Partial<KeyPress> = {}): KeyPress {
  return { key, code: '', altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...mods };
}

describe('shellKeyAction', () => {
  it.each([
    [press('ArrowLeft', { altKey: true }), 'previous-day'],
    [press('ArrowRight', { altKey: true }), 'next-day'],
    [press('Home', { altKey: true }), 'today'],
    [press('\\', { ctrlKey: true }), 'toggle-sidebar'],
    // A layout that puts another character on the backslash key.
    [press('#', { ctrlKey: true, code: 'Backslash' }), 'toggle-sidebar'],
    [press('k', { ctrlKey: true }), 'search'],
    [press('K', { metaKey: true }), 'search'],
    [press('g', { ctrlKey: true }), 'go-to-date'],
    [press('h', { ctrlKey: true }), 'history'],
    [press('F1'), 'shortcuts'],
    [press('/', { ctrlKey: true }), 'shortcuts'],
    [press('?', { ctrlKey: true, shiftKey: true, code: 'Slash' }), 'shortcuts'],
    [press('+', { ctrlKey: true, shiftKey: true, code: 'Equal' }), 'text-larger'],
    [press('=', { ctrlKey: true, code: 'Equal' }), 'text-larger'],
    [press('+', { ctrlKey: true, code: 'NumpadAdd' }), 'text-larger'],
    [press('-', { ctrlKey: true, code: 'Minus' }), 'text-smaller'],
    [press('-', { ctrlKey: true, code: 'NumpadSubtract' }), 'text-smaller'],
    [press('0', { ctrlKey: true, code: 'Digit0' }), 'text-reset'],
    [press(',', { ctrlKey: true }), 'settings'],
    [press('p', { ctrlKey: true }), 'print'],
    [press('P', { metaKey: true }), 'print'],
  ])('%j is %s', (key, action) => {
    expect(shellKeyAction(key)).toBe(action);
  });

  it.each([
    press('ArrowLeft'),
    press('ArrowLeft', { altKey: true, shiftKey: true }),
    press('ArrowLeft', { altKey: true, ctrlKey: true }),
    press('Home'),
    press('k'),
    press('K', { ctrlKey: true, shiftKey: true }),
    press('g', { ctrlKey: true, altKey: true }),
    press('H', { ctrlKey: true, shiftKey: true }),
    press('Enter', { ctrlKey: true }),
    press('Enter', { shiftKey: true }),
    press('Enter', { altKey: true }),
    press('Escape'),
    press('\\'),
    press('F1', { ctrlKey: true }),
    press('p'),
    press('P', { ctrlKey: true, shiftKey: true }),
    press('0', { ctrlKey: true, shiftKey: true }),
    press('-'),
  ])('%j belongs to whatever has the focus', (key) => {
    expect(shellKeyAction(key)).toBeNull();
  });
});
