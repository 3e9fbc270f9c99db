import { addDays, parseDateKey } from '../../model/calendar';

/** A month of the calendar: the year and the month, 1 to 12. */
export interface CalendarMonth {
  readonly year: number;
  readonly month: number;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** The date key of a day of a month. */
export function dayOfMonth({ year, month }: CalendarMonth, day: number): string {
  return `${String(year).padStart(4, '0')}-${twoDigits(month)}-${twoDigits(day)}`;
}

/** The month a date key lies in. */
export function monthOf(dateKey: string): CalendarMonth {
  return { year: Number(dateKey.slice(0, 4)), month: Number(dateKey.slice(5, 7)) };
}

/** The month n months after the given one (before it when n is negative). */
export function addMonths({ year, month }: CalendarMonth, n: number): CalendarMonth {
  const index = year * 12 + (month - 1) + n;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

/** Whether the first month lies before the second. */
export function monthBefore(a: CalendarMonth, b: CalendarMonth): boolean {
  return a.year < b.year || (a.year === b.year && a.month < b.month);
}

/** The number of days in a month. */
export function daysInMonth({ year, month }: CalendarMonth): number {
  return new Date(year, month, 0, 12).getDate();
}

/**
 * The weeks a month's page shows, Sunday first: each week seven date keys, the days before the
 * first and after the last of the month taken from the months around it, so every week is full.
 */
export function monthWeeks(month: CalendarMonth): string[][] {
  const first = dayOfMonth(month, 1);
  const start = addDays(first, -parseDateKey(first).getDay());
  const last = dayOfMonth(month, daysInMonth(month));
  const weeks: string[][] = [];
  for (let day = start; day <= last;) {
    const week: string[] = [];
    for (let i = 0; i < 7; i++, day = addDays(day, 1)) week.push(day);
    weeks.push(week);
  }
  return weeks;
}

/**
 * The same day of the month n months later, held to that month's last day (31 January and one
 * month is 28 or 29 February).
 */
export function sameDayMonthsLater(dateKey: string, n: number): string {
  const target = addMonths(monthOf(dateKey), n);
  const day = Math.min(Number(dateKey.slice(8, 10)), daysInMonth(target));
  return dayOfMonth(target, day);
}
