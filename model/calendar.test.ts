import { afterEach, describe, expect, it, test } from 'vitest';
import {
  addDays,
  dayLabel,
  dayLabelWithYear,
  journalDayKey,
  nextDayStart,
  sameDayInEarlierYears,
  dayTree,
  listedDays,
  longDateLabel,
  monthName,
  parseDateKey,
  recentDays,
  todayKey,
} from './calendar';

// Zones far from UTC, with half-hour offsets, and with daylight-saving changes at midnight.
const ZONES = [
  'UTC',
  'Pacific/Kiritimati',
  'Pacific/Pago_Pago',
  'Asia/Kolkata',
  'Australia/Lord_Howe',
  'America/Santiago',
  'America/Sao_Paulo',
  'Europe/Berlin',
  'America/New_York',
];

const originalZone = process.env.TZ;
afterEach(() => {
  if (originalZone === undefined) delete process.env.TZ;
  else process.env.TZ = originalZone;
});

function inZone(zone: string): void {
  process.env.TZ = zone;
}

describe('todayKey and day arithmetic in every time zone', () => {
  test.each(ZONES)('%s', (zone) => {
    inZone(zone);
    expect(todayKey(new Date(2025, 2, 14, 23, 59))).toBe('2025-03-14');
    expect(todayKey(new Date(2025, 2, 15, 0, 0))).toBe('2025-03-15');
    expect(todayKey(new Date(2025, 11, 31, 23, 59, 59, 999))).toBe('2025-12-31');

    // Days on which daylight-saving time begins or ends in one of the zones, and their neighbours.
    for (const day of [
      '2024-03-10',
      '2024-11-03',
      '2024-03-31',
      '2024-10-27',
      '2024-09-08',
      '2024-04-07',
      '2018-11-04',
      '2019-02-17',
      '2024-10-06',
    ]) {
      expect(addDays(addDays(day, 1), -1)).toBe(day);
      expect(addDays(addDays(day, -1), 1)).toBe(day);
      expect(todayKey(parseDateKey(day))).toBe(day);
    }
  });

  test.each([
    ['2025-03-01', -1, '2025-02-28'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2024-12-31', 1, '2025-01-01'],
    ['2025-01-01', -1, '2024-12-31'],
    ['2024-03-01', -366, '2023-03-01'],
    ['2025-03-14', 0, '2025-03-14'],
    ['2024-01-31', 30, '2024-03-01'],
  ])('addDays(%j, %i) is %j', (day, n, result) => {
    expect(addDays(day, n)).toBe(result);
  });

  test('parseDateKey reads missing parts as 1970, January and the first', () => {
    expect(todayKey(parseDateKey('2025'))).toBe('2025-01-01');
    expect(todayKey(parseDateKey('2025-07'))).toBe('2025-07-01');
    expect(todayKey(parseDateKey('0050-03-04'))).toBe('50-03-04');
  });
});

describe('labels', () => {
  test.each([
    ['2025-03-14', 'Friday, March 14', 'March 14, 2025'],
    ['2025-03-05', 'Wednesday, March 5', 'March 5, 2025'],
    ['2025-01-01', 'Wednesday, January 1', 'January 1, 2025'],
    ['2024-02-29', 'Thursday, February 29', 'February 29, 2024'],
    ['2023-12-31', 'Sunday, December 31', 'December 31, 2023'],
  ])('%s', (day, label, long) => {
    expect(dayLabel(day)).toBe(label);
    expect(longDateLabel(day)).toBe(long);
  });

  test.each([
    [1, 'January'],
    [12, 'December'],
    [0, ''],
    [13, ''],
    [1.5, ''],
    [-1, ''],
  ])('monthName(%d) is %j', (month, name) => {
    expect(monthName(month)).toBe(name);
  });
});

describe('day lists', () => {
  const TODAY = '2025-03-14';
  const tenDays = Object.fromEntries(
    Array.from({ length: 10 }, (_, i) => [`2025-03-${String(i + 1).padStart(2, '0')}`, 'text']),
  );

  test.each([
    [
      'today without text comes first, then five days',
      tenDays,
      ['2025-03-14', '2025-03-10', '2025-03-09', '2025-03-08', '2025-03-07', '2025-03-06'],
    ],
    [
      'today with text is one of the five',
      { ...tenDays, [TODAY]: 'today' },
      ['2025-03-14', '2025-03-10', '2025-03-09', '2025-03-08', '2025-03-07'],
    ],
    [
      'future, blank and invalid days are left out',
      {
        '2025-03-20': 'later',
        '2025-03-13': ' \n',
        hello: 'x',
        '2025-02-30': 'x',
        '2025-03-12': 'x',
      },
      ['2025-03-14', '2025-03-12'],
    ],
  ])('recentDays: %s', (_, journals, days) => {
    expect(recentDays(journals, TODAY)).toEqual(days);
  });

  test('listedDays sorts newest first and never holds a future day', () => {
    expect(listedDays({ '2024-12-31': 'a', '2025-03-15': 'b', '2025-01-02': 'c' }, TODAY)).toEqual([
      '2025-01-02',
      '2024-12-31',
    ]);
    expect(recentDays(tenDays, TODAY, 2)).toEqual(['2025-03-14', '2025-03-10', '2025-03-09']);
  });

  test('dayTree groups days by year and month, newest first, with today', () => {
    const journals = { '2024-12-31': 'a', '2025-01-02': 'b', '2025-01-15': 'c', '2025-04-01': 'd' };
    expect(dayTree(journals, TODAY)).toEqual([
      {
        year: 2025,
        months: [
          { key: '2025-03', year: 2025, month: 3, label: 'March', days: ['2025-03-14'] },
          {
            key: '2025-01',
            year: 2025,
            month: 1,
            label: 'January',
            days: ['2025-01-15', '2025-01-02'],
          },
        ],
      },
      {
        year: 2024,
        months: [
          { key: '2024-12', year: 2024, month: 12, label: 'December', days: ['2024-12-31'] },
        ],
      },
    ]);
  });

  test('one journal asked for again, for another day, or changed by a caller, lists right', () => {
    const journals = { '2025-03-10': 'a', '2025-03-12': 'b', '2025-03-13': 'c' };
    const listed = listedDays(journals, TODAY);
    listed.reverse().push('2025-03-11');
    expect(listedDays(journals, TODAY)).toEqual(['2025-03-13', '2025-03-12', '2025-03-10']);
    expect(recentDays(journals, '2025-03-12')).toEqual(['2025-03-12', '2025-03-10']);
    const tree = dayTree(journals, TODAY);
    expect(tree[0]?.months[0]?.days).toEqual([
      '2025-03-14',
      '2025-03-13',
      '2025-03-12',
      '2025-03-10',
    ]);
    expect(dayTree(journals, '2025-03-12')[0]?.months[0]?.days).toEqual([
      '2025-03-12',
      '2025-03-10',
    ]);
    expect(recentDays(journals, TODAY)).toEqual([
      '2025-03-14',
      '2025-03-13',
      '2025-03-12',
      '2025-03-10',
    ]);
  });

  test('dayTree lists today once when it has text', () => {
    expect(dayTree({ [TODAY]: 'x' }, TODAY)).toEqual([
      {
        year: 2025,
        months: [{ key: '2025-03', year: 2025, month: 3, label: 'March', days: [TODAY] }],
      },
    ]);
  });
});

describe('the journal day when a new day starts later than midnight', () => {
  it.each([
    // [moment, start hour, journal day]
    [new Date(2025, 2, 15, 0, 30), 0, '2025-03-15'],
    [new Date(2025, 2, 15, 0, 30), 1, '2025-03-14'],
    [new Date(2025, 2, 15, 0, 59, 59), 1, '2025-03-14'],
    [new Date(2025, 2, 15, 1, 0), 1, '2025-03-15'],
    [new Date(2025, 2, 15, 5, 59), 6, '2025-03-14'],
    [new Date(2025, 2, 15, 6, 0), 6, '2025-03-15'],
    [new Date(2025, 2, 15, 23, 59), 6, '2025-03-15'],
    // Across a month and a year.
    [new Date(2025, 0, 1, 3, 0), 4, '2024-12-31'],
    [new Date(2024, 2, 1, 2, 0), 3, '2024-02-29'],
  ] as const)('%s with the day starting at %i is %s', (moment, hour, day) => {
    expect(journalDayKey(moment, hour)).toBe(day);
  });

  it.each([
    [new Date(2025, 2, 14, 22, 0), 0, new Date(2025, 2, 15, 0, 0)],
    [new Date(2025, 2, 14, 22, 0), 3, new Date(2025, 2, 15, 3, 0)],
    [new Date(2025, 2, 15, 2, 0), 3, new Date(2025, 2, 15, 3, 0)],
    [new Date(2025, 2, 15, 3, 0), 3, new Date(2025, 2, 16, 3, 0)],
  ] as const)('the day of %s starting at %i ends at %s', (moment, hour, end) => {
    expect(nextDayStart(moment, hour)).toEqual(end);
  });
});

describe('labels with the year', () => {
  it.each([
    ['2025-03-14', '2025-03-14', 'Friday, March 14'],
    ['2025-01-03', '2025-12-31', 'Friday, January 3'],
    ['2025-01-03', '2026-01-01', 'Friday, January 3, 2025'],
    ['2024-12-31', '2025-01-01', 'Tuesday, December 31, 2024'],
  ])('%s seen on %s is %s', (day, today, label) => {
    expect(dayLabelWithYear(day, today)).toBe(label);
    // The short label itself never says the year.
    expect(dayLabel(day)).not.toContain(',' + day.slice(0, 4));
  });
});

describe('sameDayInEarlierYears', () => {
  const journals = {
    '2026-03-14': 'last year',
    '2025-03-14': 'the year before',
    '2024-03-14': ' \n',
    '2023-03-14': 'long ago',
    '2026-03-15': 'the day after',
    '2027-03-14': 'today',
    '2028-03-14': 'a future day',
    '2024-02-29': 'leap day',
    '2023-02-28': 'not a leap year',
  };

  it('lists the earlier years with text, newest first', () => {
    expect(sameDayInEarlierYears(journals, '2027-03-14', '2027-03-14')).toEqual([
      '2026-03-14',
      '2025-03-14',
      '2023-03-14',
    ]);
  });

  it('lists none for a day without earlier ones, and a 29 February only in leap years', () => {
    expect(sameDayInEarlierYears(journals, '2023-03-14', '2027-03-14')).toEqual([]);
    expect(sameDayInEarlierYears(journals, '2028-02-29', '2028-03-14')).toEqual(['2024-02-29']);
    expect(sameDayInEarlierYears(journals, '2027-02-28', '2027-03-14')).toEqual(['2023-02-28']);
  });
});
