import { addDays, MONTH_NAMES, WEEKDAY_NAMES } from '../../model/calendar';
import { isFutureDay, isValidDateKey, trimText } from '../../model/state';

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** The month a word names: a month's name or its first three letters or more, any case. */
function monthOf(word: string): number | null {
  const folded = word.toLowerCase().replace(/\.$/, '');
  if (folded.length < 3) return null;
  const index = MONTH_NAMES.findIndex((name) => name.toLowerCase().startsWith(folded));
  return index === -1 ? null : index + 1;
}

/** A day of the month as typed: digits with an optional English ordinal ending. */
function dayOf(word: string): number | null {
  const match = /^(\d{1,2})(?:st|nd|rd|th)?$/i.exec(word);
  return match === null ? null : Number(match[1]);
}

function keyOf(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${twoDigits(month)}-${twoDigits(day)}`;
}

/**
 * The day a date without a year means: that day this year when it is not in the future, else
 * that day last year (the 29th of February goes back to the last leap year).
 */
function latestPast(month: number, day: number, today: string): string | null {
  const thisYear = Number(today.slice(0, 4));
  for (let year = thisYear; year > thisYear - 8; year--) {
    const key = keyOf(year, month, day);
    if (isValidDateKey(key) && !isFutureDay(key, today)) return key;
  }
  return null;
}

const WEEKDAY_WORDS = new Set(
  WEEKDAY_NAMES.flatMap((name) => [name.toLowerCase(), name.slice(0, 3).toLowerCase()]),
);

/**
 * The day a search text names, when the whole text is a date: a date key ("2024-05-03", also
 * with slashes or dots and one-digit parts), a month and day in either order with or without a
 * year ("May 3 2024", "3 May", "May 3rd, 2024", also after a weekday name), "today" or
 * "yesterday". Null when the text is not a date, names no real day, or names a future day,
 * which is never opened. A date without a year is the latest such day up to today.
 */
export function typedDate(text: string, today: string): string | null {
  const trimmed = trimText(text).toLowerCase();
  if (trimmed === 'today') return today;
  if (trimmed === 'yesterday') return addDays(today, -1);
  let key: string | null;
  const numeric = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/.exec(trimmed);
  if (numeric !== null) {
    key = keyOf(Number(numeric[1]), Number(numeric[2]), Number(numeric[3]));
  } else {
    const words = trimmed.split(/[\s,]+/).filter((word) => word !== '');
    if (words.length > 0 && WEEKDAY_WORDS.has(words[0]!)) words.shift();
    key = wordsDate(words, today);
  }
  if (key === null || !isValidDateKey(key) || isFutureDay(key, today)) return null;
  return key;
}

/** A month and day in either order, and an optional four-digit year last. */
function wordsDate(words: string[], today: string): string | null {
  if (words.length < 2 || words.length > 3) return null;
  let year: number | null = null;
  if (words.length === 3) {
    if (!/^\d{4}$/.test(words[2]!)) return null;
    year = Number(words[2]);
  }
  const [a, b] = words as [string, string];
  let month = monthOf(a);
  let day = dayOf(b);
  if (month === null || day === null) {
    month = monthOf(b);
    day = dayOf(a);
  }
  if (month === null || day === null) return null;
  return year === null ? latestPast(month, day, today) : keyOf(year, month, day);
}
