import { describe, expect, it } from 'vitest';
import { addMonths, monthWeeks, sameDayMonthsLater } from './monthGrid';

describe('monthWeeks', () => {
  it('fills whole weeks from Sunday to Saturday around the month', () => {
    // March 2025 begins on a Saturday and ends on a Monday.
    const weeks = monthWeeks({ year: 2025, month: 3 });
    expect(weeks).toHaveLength(6);
    expect(weeks[0]).toEqual([
      '2025-02-23',
      '2025-02-24',
      '2025-02-25',
      '2025-02-26',
      '2025-02-27',
      '2025-02-28',
      '2025-03-01',
    ]);
    expect(weeks.at(-1)?.[0]).toBe('2025-03-30');
    expect(weeks.at(-1)?.[6]).toBe('2025-04-05');
  });

  it('needs only four weeks for a February that starts on a Sunday', () => {
    const weeks = monthWeeks({ year: 2015, month: 2 });
    expect(weeks).toHaveLength(4);
    expect(weeks[0]?.[0]).toBe('2015-02-01');
    expect(weeks[3]?.[6]).toBe('2015-02-28');
  });
});

describe('month arithmetic', () => {
  it.each([
    [{ year: 2025, month: 1 }, -1, { year: 2024, month: 12 }],
    [{ year: 2025, month: 12 }, 1, { year: 2026, month: 1 }],
    [{ year: 2025, month: 3 }, -12, { year: 2024, month: 3 }],
    [{ year: 2025, month: 3 }, 25, { year: 2027, month: 4 }],
  ])('%j and %i months is %j', (month, n, expected) => {
    expect(addMonths(month, n)).toEqual(expected);
  });

  it.each([
    ['2025-01-31', 1, '2025-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2024-02-29', 12, '2025-02-28'],
    ['2025-03-14', -1, '2025-02-14'],
  ])('%s and %i months is %s', (day, n, expected) => {
    expect(sameDayMonthsLater(day, n)).toBe(expected);
  });
});
