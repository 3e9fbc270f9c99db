import { describe, expect, it } from 'vitest';
import {
  followRename,
  goToDay,
  initialNavigation,
  isUnlocked,
  journalView,
  notebookView,
  openNotebook,
  type Navigation,
} from './viewState';

const TODAY = '2025-03-14';

const onDay = (date: string): Navigation => initialNavigation(date);
const onNotebook = (
  slug: string,
  unlocked: string | null = null,
  searchQuery = '',
): Navigation => ({
  view: notebookView(slug),
  unlockedNotebook: unlocked,
  searchQuery,
});

describe('goToDay', () => {
  it.each([
    ['an earlier day commits the day left', onDay(TODAY), '2025-03-13', TODAY],
    ['the same day commits nothing', onDay(TODAY), TODAY, null],
    ['a day from a notebook commits nothing', onNotebook('idea', 'idea', 'lamp'), TODAY, null],
    ['across a year', onDay('2025-01-01'), '2024-12-31', '2025-01-01'],
  ])('%s', (_name, nav, date, commit) => {
    expect(goToDay(nav, date, TODAY)).toEqual({
      next: { view: journalView(date), unlockedNotebook: null, searchQuery: '' },
      commit,
    });
  });

  it.each([['2025-03-15'], ['2026-01-01'], ['9999-12-31']])(
    'never shows the future day %s',
    (date) => {
      expect(goToDay(onDay(TODAY), date, TODAY)).toBeNull();
    },
  );
});

describe('openNotebook', () => {
  it.each([
    ['from a day commits that day', onDay('2025-03-10'), '2025-03-10'],
    ['from another notebook commits nothing', onNotebook('work', 'work', 'x'), null],
    ['re-opening the unlocked notebook locks it', onNotebook('idea', 'idea', 'lamp'), null],
  ])('%s', (_name, nav, commit) => {
    const step = openNotebook(nav, 'idea');
    expect(step).toEqual({
      next: { view: notebookView('idea'), unlockedNotebook: null, searchQuery: '' },
      commit,
    });
    expect(isUnlocked(step.next)).toBe(false);
  });
});

describe('followRename', () => {
  it('keeps the open unlocked notebook open and unlocked under its new name', () => {
    const next = followRename(onNotebook('idea', 'idea', 'lamp'), 'idea', 'thought');
    expect(next).toEqual(onNotebook('thought', 'thought', 'lamp'));
    expect(isUnlocked(next)).toBe(true);
  });

  it.each([
    ['a day', onDay(TODAY)],
    ['another notebook', onNotebook('work', 'work')],
  ])('leaves %s as it is', (_name, nav) => {
    expect(followRename(nav, 'idea', 'thought')).toBe(nav);
  });

  it('follows an open locked notebook without unlocking it', () => {
    expect(followRename(onNotebook('idea'), 'idea', 'thought')).toEqual(onNotebook('thought'));
  });
});
