import { describe, expect, test } from 'vitest';
import { enterAction, type EnterAction, type KeyPress } from './enterAction';

function press(key: string, mods: string): KeyPress {
  return {
    key,
    shiftKey: mods.includes('shift'),
    ctrlKey: mods.includes('ctrl'),
    metaKey: mods.includes('meta'),
    altKey: mods.includes('alt'),
  };
}

describe('enterAction', () => {
  test.each<[string, string, boolean, boolean, EnterAction]>([
    // key, modifiers, trigger, clip at selection start, result
    ['a', '', false, true, 'ignore'],
    ['Tab', 'shift', false, true, 'ignore'],
    ['Enter', '', false, true, 'continue'],
    ['Enter', 'shift', false, true, 'leave'],
    ['Enter', '', false, false, 'ignore'],
    ['Enter', 'shift', false, false, 'ignore'],
    ['Enter', 'ctrl', false, false, 'continue'],
    ['Enter', 'meta', false, true, 'continue'],
    ['Enter', 'ctrl shift', false, true, 'continue'],
    ['Enter', 'alt', false, true, 'ignore'],
    ['Enter', 'alt ctrl', false, true, 'ignore'],
    ['Enter', '', true, true, 'ignore'],
    ['Enter', 'ctrl', true, false, 'ignore'],
    ['Enter', 'shift', true, true, 'ignore'],
  ])('%s with [%s], trigger %s, in clip %s: %s', (key, mods, trigger, inClip, expected) => {
    expect(enterAction(press(key, mods), trigger, inClip)).toBe(expected);
  });
});
