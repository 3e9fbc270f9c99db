import { isBlank, isFutureDay, isValidDateKey, type TextMap } from './state';
import { memberNames, memberText } from './textMap';

/** The English month names, January first. */
export const MONTH_NAMES: readonly string[] = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

/** The English weekday names, Sunday first. */
export const WEEKDAY_NAMES: readonly string[] = [
  'Sunday',
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
];

/** One month of the day tree: its days with text (and today), newest first. */
export interface DayTreeMonth {
  /** The year, a hyphen and the two-digit month, as in 2025-03. */
  readonly key: string;
  readonly year: number;
  /** The month, 1 to 12. */
  readonly month: number;
  readonly label: string;
  readonly days: readonly string[];
}

/** One year of the day tree, with its months newest first. */
export interface DayTreeYear {
  readonly year: number;
  readonly months: readonly DayTreeMonth[];
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** The local calendar day at noon, so that no daylight-saving shift can move it to another day. */
function localDay(year: number, month: number, day: number): Date {
  const date = new Date(2000, 0, 1, 12);
  // setFullYear keeps years below 100 as they are; the constructor would add 1900.
  date.setFullYear(year, month - 1, day);
  return date;
}

/**
 * The date key of the local calendar day of a moment (by default now): the year in plain
 * decimal, the two-digit month and the two-digit day, joined by hyphens.
 */
export function todayKey(moment: Date = new Date()): string {
  return `${moment.getFullYear()}-${twoDigits(moment.getMonth() + 1)}-${twoDigits(moment.getDate())}`;
}

/**
 * The date key of the journal day a moment (by default now) belongs to when a new day starts at
 * `startHour` (0 for midnight, up to 6): before that hour the night still belongs to the day
 * before, so its evening's page stays today's.
 */
export function journalDayKey(moment: Date = new Date(), startHour = 0): string {
  const day = todayKey(moment);
  return moment.getHours() < startHour ? addDays(day, -1) : day;
}

/**
 * The moment the journal day of `moment` ends: the next `startHour` o'clock of the local clock.
 * Counted by calendar days, so a daylight-saving change on the way moves it by no hour.
 */
export function nextDayStart(moment: Date, startHour = 0): Date {
  const next = parseDateKey(addDays(journalDayKey(moment, startHour), 1));
  next.setHours(startHour, 0, 0, 0);
  return next;
}

/**
 * The local calendar day a date key names, as a moment within that day. A missing part counts as
 * the year 1970, January or the first day of the month.
 */
export function parseDateKey(dateKey: string): Date {
  const [year, month, day] = dateKey.split('-');
  return localDay(
    year === undefined ? 1970 : Number(year),
    month === undefined ? 1 : Number(month),
    day === undefined ? 1 : Number(day),
  );
}

/** The date key of the day n days after the given day (before it when n is negative). */
export function addDays(dateKey: string, n: number): string {
  const date = parseDateKey(dateKey);
  return todayKey(localDay(date.getFullYear(), date.getMonth() + 1, date.getDate() + n));
}

/** The short label of a day: weekday, month and day of the month, as in "Friday, March 14". */
export function dayLabel(dateKey: string): string {
  const date = parseDateKey(dateKey);
  return `${WEEKDAY_NAMES[date.getDay()] ?? ''}, ${MONTH_NAMES[date.getMonth()] ?? ''} ${date.getDate()}`;
}

/**
 * The label of a day as headings and lists show it: the short label, followed by the year when
 * the day lies in another year than today, as in "Friday, January 3, 2025".
 */
export function dayLabelWithYear(dateKey: string, today: string): string {
  return dateKey.slice(0, 4) === today.slice(0, 4) ? dayLabel(dateKey) : fullDayLabel(dateKey);
}

/** The label of a day with its year, as in "Friday, January 3, 2025". */
export function fullDayLabel(dateKey: string): string {
  return `${dayLabel(dateKey)}, ${parseDateKey(dateKey).getFullYear()}`;
}

/** The long label of a day: month, day of the month and year, as in "March 14, 2025". */
export function longDateLabel(dateKey: string): string {
  const date = parseDateKey(dateKey);
  return `${MONTH_NAMES[date.getMonth()] ?? ''} ${date.getDate()}, ${date.getFullYear()}`;
}

/** The name of the month numbered 1 to 12; the empty text for any other number. */
export function monthName(month: number): string {
  return Number.isInteger(month) ? (MONTH_NAMES[month - 1] ?? '') : '';
}

/** The days a user can open from the lists: valid, not in the future, with text; newest first. */
export function listedDays(journals: TextMap, today: string): string[] {
  return [...listing(journals, today)];
}

// The last listing of each journal: the recent days and the day tree are asked for the same
// journal one after the other, and a journal of thousands of days is worth listing once. A
// journal record never changes, so its listing for one today never does either.
const listings = new WeakMap<
  TextMap,
  { readonly today: string; readonly days: readonly string[] }
>();

function listing(journals: TextMap, today: string): readonly string[] {
  const known = listings.get(journals);
  if (known?.today === today) return known.days;
  const days = memberNames(journals)
    .filter(
      (name) =>
        isValidDateKey(name) &&
        !isFutureDay(name, today) &&
        !isBlank(memberText(journals, name) ?? ''),
    )
    .sort(newestFirst);
  listings.set(journals, { today, days });
  return days;
}

function newestFirst(a: string, b: string): number {
  return a < b ? 1 : a > b ? -1 : 0;
}

/**
 * The days with text that fall on the same month and day as `dateKey` in earlier years, newest
 * first. A 29 February has its like only in leap years.
 */
export function sameDayInEarlierYears(journals: TextMap, dateKey: string, today: string): string[] {
  const monthAndDay = dateKey.slice(4);
  return listing(journals, today).filter(
    (day) => day < dateKey && day.slice(4) === monthAndDay && day.length === dateKey.length,
  );
}

/**
 * The short list of recent days: today first, whether or not it has text, then the newest listed
 * days, count of them (today counted among them when it has text).
 */
export function recentDays(journals: TextMap, today: string, count = 5): string[] {
  const listed = listing(journals, today);
  if (listed.includes(today)) return listed.slice(0, count);
  return [today, ...listed.slice(0, count)];
}

/**
 * The listed days and today grouped by year and month, years, months and days all newest first.
 * Today is always in the tree, with or without text.
 */
export function dayTree(journals: TextMap, today: string): DayTreeYear[] {
  const listed = listing(journals, today);
  // Every listed day lies before today or is today, so a today without text comes first.
  const days = isValidDateKey(today) && !listed.includes(today) ? [today, ...listed] : listed;
  // Days sorted newest first arrive grouped by year and month, already in the tree's order.
  const years: { year: number; months: { month: number; days: string[] }[] }[] = [];
  for (const day of days) {
    const year = Number(day.slice(0, 4));
    const month = Number(day.slice(5, 7));
    let lastYear = years.at(-1);
    if (lastYear?.year !== year) years.push((lastYear = { year, months: [] }));
    let lastMonth = lastYear.months.at(-1);
    if (lastMonth?.month !== month) lastYear.months.push((lastMonth = { month, days: [] }));
    lastMonth.days.push(day);
  }
  return years.map(({ year, months }) => ({
    year,
    months: months.map(({ month, days: monthDays }) => ({
      key: `${year}-${twoDigits(month)}`,
      year,
      month,
      label: monthName(month),
      days: monthDays,
    })),
  }));
}
