import { describe, expect, test } from 'vitest';
import { findClips, findSlashTrigger } from '../../model/clips';
import { matchKeywords } from './matchKeywords';
import { activeIndexFor, menuKeyEffect, NO_ACTIVE_ITEM, triggerKey } from './menuKeys';
import { dismissTrigger, pickKeyword } from './pickKeyword';

const KEYWORDS = ['idea', 'work-log', 'reading', 'log'];

describe('matchKeywords', () => {
  test.each([
    ['', KEYWORDS],
    ['wo', ['work-log']],
    ['work-l', ['work-log']],
    ['log', ['work-log', 'log']],
    ['k-l', []],
    ['WORK', ['work-log']],
    ['/idea', ['idea']],
    ['x', []],
    ['i', ['idea', 'reading']],
  ])('%j matches %j', (query, expected) => {
    expect(matchKeywords(query, KEYWORDS)).toEqual(expected);
  });

  test('no keywords, no items', () => {
    expect(matchKeywords('', [])).toEqual([]);
  });
});

describe('active item', () => {
  const trigger = { slashIndex: 4, query: 'wo' };

  test('the trigger key joins slash position and query', () => {
    expect(triggerKey(trigger)).toBe('4:wo');
  });

  test.each([
    ['nothing chosen yet', NO_ACTIVE_ITEM, 0],
    ['chosen under this trigger', { key: '4:wo', index: 2 }, 2],
    ['chosen before a letter was typed', { key: '4:w', index: 2 }, 0],
    ['chosen for a slash elsewhere', { key: '9:wo', index: 2 }, 0],
  ])('%s', (_name, active, index) => {
    expect(activeIndexFor(active, trigger)).toBe(index);
  });
});

describe('menuKeyEffect', () => {
  test.each([
    ['Escape', 0, 0, { kind: 'escape' }],
    ['Escape', 3, 1, { kind: 'escape' }],
    ['ArrowDown', 3, 0, { kind: 'move', index: 1 }],
    ['ArrowDown', 3, 2, { kind: 'move', index: 0 }],
    ['ArrowUp', 3, 0, { kind: 'move', index: 2 }],
    ['ArrowUp', 3, 2, { kind: 'move', index: 1 }],
    ['Enter', 3, 1, { kind: 'pick', index: 1 }],
    ['Tab', 2, 5, { kind: 'pick', index: 1 }],
    ['Enter', 0, 0, null],
    ['ArrowDown', 0, 0, null],
    ['Tab', 0, 0, null],
    ['a', 3, 0, null],
  ])('%s with %i items, active %i', (key, count, active, effect) => {
    expect(menuKeyEffect(key, count, active)).toEqual(effect);
  });
});

describe('pickKeyword', () => {
  test.each([
    ['a slash at the start of the text', '/id', 3, 'idea', '/idea |'],
    ['a slash at a line start', 'a\n/', 3, 'log', 'a\n/log |'],
    [
      'a slash in the middle of a line moves to a new line',
      'buy /wo now',
      7,
      'work-log',
      'buy \n/work-log | now',
    ],
    ['the text after the caret stays', 'x /i|rest', 4, 'idea', 'x \n/idea |rest'],
  ])('%s', (_name, text, caret, slug, expected) => {
    const clean = text.replace('|', '');
    const trigger = findSlashTrigger(clean, caret)!;
    const result = pickKeyword(clean, trigger, slug);
    expect(result.text.slice(0, result.caret) + '|' + result.text.slice(result.caret)).toBe(
      expected,
    );
  });

  test('the picked line is a clip whose content starts at the caret', () => {
    const trigger = findSlashTrigger('buy /w', 6)!;
    const result = pickKeyword('buy /w', trigger, 'work-log');
    const typed = result.text + 'lamp';
    expect(findClips(typed, KEYWORDS)[0]).toMatchObject({
      slug: 'work-log',
      contentStart: result.caret,
    });
  });
});

describe('dismissTrigger', () => {
  test.each([
    ['only the slash and the query before the caret go', 'see /wo|rk now', 'see |rk now'],
    ['a lone slash', 'a /|', 'a |'],
  ])('%s', (_name, marked, expected) => {
    const caret = marked.indexOf('|');
    const text = marked.replace('|', '');
    const result = dismissTrigger(text, findSlashTrigger(text, caret)!);
    expect(result.text.slice(0, result.caret) + '|' + result.text.slice(result.caret)).toBe(
      expected,
    );
  });
});
