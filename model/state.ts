import type { FiledKey } from './clips';
import {
  textMapFromEntries,
  textMapRecord,
  withMember,
  withoutMember,
  type TextMap,
} from './textMap';

export type { TextMap } from './textMap';

/**
 * The whole journal as one immutable value: the text of every day by date key, the registered
 * keywords in registration order, the text of every notebook by slug and one filed key per filed
 * clip occurrence. Its shape is exactly its JSON form.
 */
export interface JournalState {
  readonly version: 2;
  readonly journals: TextMap;
  readonly keywords: readonly string[];
  readonly notebooks: TextMap;
  readonly filed: readonly FiledKey[];
}

/**
 * The pattern a slug matches as a whole, with the `u` flag: a letter of any script, then letters,
 * combining marks and decimal digits, in parts joined by single hyphens, each part after a hyphen
 * starting with a letter or digit. Marks are allowed after the first letter because many scripts
 * (Devanagari, Thai, Hebrew with points) cannot write a word without them.
 */
export const SLUG_PATTERN =
  '\\p{L}[\\p{L}\\p{M}\\p{Nd}]*(?:-[\\p{L}\\p{Nd}][\\p{L}\\p{M}\\p{Nd}]*)*';

/** The longest slug, in Unicode code points (for an ASCII slug, its characters). */
export const MAX_SLUG_LENGTH = 48;

/** The device names that cannot be file names; matched without regard to letter case. */
export const RESERVED_SLUG_PATTERN = '^(con|prn|aux|nul|com[0-9]|lpt[0-9])$';

/** The shape of a date key: four-digit year, two-digit month and two-digit day, ASCII digits. */
export const DATE_KEY_PATTERN = '^\\d{4}-\\d{2}-\\d{2}$';

const SLUG_REGEX = new RegExp(`^(?:${SLUG_PATTERN})$`, 'u');
const RESERVED_SLUG_REGEX = new RegExp(RESERVED_SLUG_PATTERN, 'i');
const DATE_KEY_REGEX = new RegExp(DATE_KEY_PATTERN);
const LEADING_SLASHES = /^\/+/;

/**
 * Whether the UTF-16 code unit is white space: tab, line feed, vertical tab, form feed, carriage
 * return, the line and paragraph separators, the byte-order mark and the space separators. This
 * one fixed set is what blank and trimmed mean everywhere in the journal.
 */
export function isWhiteSpaceCode(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** Whether the text is empty or consists only of white space. */
export function isBlank(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    if (!isWhiteSpaceCode(text.charCodeAt(i))) return false;
  }
  return true;
}

/** The text without the white space at both of its ends. */
export function trimText(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isWhiteSpaceCode(text.charCodeAt(start))) start++;
  while (end > start && isWhiteSpaceCode(text.charCodeAt(end - 1))) end--;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/**
 * The length of a slug as the length limit counts it: its Unicode code points, so that a letter
 * outside the Basic Multilingual Plane counts once, as it does for the user.
 */
export function slugLength(text: string): number {
  let length = text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        length--;
        i++;
      }
    }
  }
  return length;
}

/**
 * Whether the text is a slug: 1 to 48 code points matching the slug pattern, capitals and any
 * normalisation form allowed (a name as found on disk; `normalizeSlug` makes the stored form).
 */
export function isValidSlug(text: string): boolean {
  if (text.length === 0 || text.length > 2 * MAX_SLUG_LENGTH) return false;
  return slugLength(text) <= MAX_SLUG_LENGTH && SLUG_REGEX.test(text);
}

/** Whether the text is a device name that a new keyword may not take, in any letter case. */
export function isReservedSlug(text: string): boolean {
  return RESERVED_SLUG_REGEX.test(text);
}

const NON_ASCII = /[^\p{ASCII}]/u;

/**
 * The slug a user or a file means by a name: trimmed, lower-cased without regard to any locale,
 * in Unicode normalisation form C and without leading slashes. So a name typed or synced in a
 * decomposed form (e and a combining accent) is the same slug as its composed form. A blank
 * between the slash and the name survives, so `/ idea` does not become a valid slug.
 */
export function normalizeSlug(text: string): string {
  const lower = trimText(text).toLowerCase();
  const composed = NON_ASCII.test(lower) ? lower.normalize('NFC') : lower;
  return composed.replace(LEADING_SLASHES, '');
}

/** The slug as words: every hyphen shown as a space, as the keyword menu lists it. */
export function slugWords(slug: string): string {
  return slug.replaceAll('-', ' ');
}

/**
 * Whether the text names a real Gregorian calendar day from the year 1000 to 9999, written as
 * four-digit year, two-digit month and two-digit day joined by hyphens.
 */
export function isValidDateKey(text: string): boolean {
  if (!DATE_KEY_REGEX.test(text)) return false;
  const year = Number(text.slice(0, 4));
  const month = Number(text.slice(5, 7));
  const day = Number(text.slice(8, 10));
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  return day <= daysInMonth(year, month);
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) {
    const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return leap ? 29 : 28;
  }
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** Whether the day comes after today: its key sorts after today's key by code units. */
export function isFutureDay(dateKey: string, todayKey: string): boolean {
  return dateKey > todayKey;
}

/** A journal with no days, keywords, notebooks or filed keys. */
export function emptyState(): JournalState {
  return { version: 2, journals: {}, keywords: [], notebooks: {}, filed: [] };
}

/**
 * The journal a stored text describes. Never fails: text that is absent, empty, not JSON or not
 * a journal of version 2 or 1 gives the empty journal, and a malformed member is dropped on its
 * own while the rest survives. Keywords and notebook names are normalised and checked as slugs.
 */
export function parseState(text: string | null | undefined): JournalState {
  if (text === null || text === undefined || text === '') return emptyState();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return emptyState();
  }
  return stateFromJson(value);
}

/**
 * The journal a value as `JSON.parse` makes it describes: the same journal `parseState` gives for
 * that value's text, without writing the value out and reading it back. Anything that is not a
 * journal object of version 2 or 1 gives the empty journal.
 */
export function stateFromJson(value: unknown): JournalState {
  if (!isJsonObject(value)) return emptyState();
  const version = ownMember(value, 'version');
  if (version === 2) {
    return markNormalized({
      version: 2,
      journals: parseJournals(ownMember(value, 'journals')),
      keywords: parseKeywords(ownMember(value, 'keywords')),
      notebooks: parseNotebooks(ownMember(value, 'notebooks')),
      filed: parseFiled(ownMember(value, 'filed')),
    });
  }
  if (version === 1) {
    return { ...emptyState(), journals: parseJournals(ownMember(value, 'entries')) };
  }
  return emptyState();
}

function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function ownMember(object: object, name: string): unknown {
  return Object.hasOwn(object, name) ? (object as Record<string, unknown>)[name] : undefined;
}

function parseJournals(value: unknown): TextMap {
  // An array counts as an object whose member names are its indexes.
  if (typeof value !== 'object' || value === null) return {};
  return textMapFromEntries(
    Object.entries(value).filter(
      (entry): entry is [string, string] => typeof entry[1] === 'string',
    ),
  );
}

function parseKeywords(value: unknown): readonly string[] {
  if (!Array.isArray(value)) return [];
  // A set, so that a list of many thousands of names is read in one pass.
  const keywords = new Set<string>();
  for (const element of value) {
    if (typeof element !== 'string') continue;
    const slug = normalizeSlug(element);
    if (isValidSlug(slug)) keywords.add(slug);
  }
  return [...keywords];
}

function parseNotebooks(value: unknown): TextMap {
  if (typeof value !== 'object' || value === null) return {};
  const entries: [string, string][] = [];
  for (const [name, text] of Object.entries(value)) {
    if (typeof text !== 'string') continue;
    const slug = normalizeSlug(name);
    if (isValidSlug(slug)) entries.push([slug, text]);
  }
  return textMapFromEntries(entries);
}

// A stored key is taken as it is: one not of the three-line form names no clip, and is kept.
function parseFiled(value: unknown): readonly FiledKey[] {
  if (!Array.isArray(value)) return [];
  return value.filter((element): element is FiledKey => typeof element === 'string');
}

/**
 * The JSON form of a journal: one compact object with the members version, journals, keywords,
 * notebooks and filed, in that order.
 */
export function stateToJson(state: JournalState): string {
  return JSON.stringify({
    version: state.version,
    journals: textMapRecord(state.journals),
    keywords: state.keywords,
    notebooks: textMapRecord(state.notebooks),
    filed: state.filed,
  });
}

// Records already in the form `parseState` gives. Records are values that never change, so one
// that was read once need not be written out and read back again (a ten-year journal at start).
const normalizedStates = new WeakSet<object>();

/**
 * The same record, known from now on to be in the form `parseState` gives: its reader vouches
 * that normalising it would change nothing, so `normalizeState` gives it back as it is.
 */
export function markNormalized(state: JournalState): JournalState {
  normalizedStates.add(state);
  return state;
}

/**
 * A journal given as a value (for instance one handed over by other code, whose members may be
 * of any type) made sound: written in its JSON form and read back by `parseState`, so that it
 * obeys the same rules as a stored journal.
 */
export function normalizeState(state: unknown): JournalState {
  if (!isJsonObject(state)) return emptyState();
  if (normalizedStates.has(state)) return state as unknown as JournalState;
  let json: string;
  try {
    json = JSON.stringify({
      version: ownMember(state, 'version'),
      journals: ownMember(state, 'journals'),
      keywords: ownMember(state, 'keywords'),
      notebooks: ownMember(state, 'notebooks'),
      filed: ownMember(state, 'filed'),
    });
  } catch {
    // A value that has no JSON form (a cycle, a big integer) is no journal.
    return emptyState();
  }
  return parseState(json);
}

/**
 * The journal with the day's text set, exactly as given; a blank text removes the day instead.
 * The date key is not checked. The same journal when the day already reads so.
 */
export function applyJournal(state: JournalState, dateKey: string, text: string): JournalState {
  const journals = isBlank(text)
    ? withoutMember(state.journals, dateKey)
    : withMember(state.journals, dateKey, text);
  return journals === state.journals ? state : { ...state, journals };
}

/**
 * The journal with the notebook of the slug set to the text, which may be empty. The slug is
 * normalised first; the same journal when it is not a valid slug or the notebook already reads so.
 */
export function writeNotebook(state: JournalState, slug: string, text: string): JournalState {
  const name = normalizeSlug(slug);
  if (!isValidSlug(name)) return state;
  const notebooks = withMember(state.notebooks, name, text);
  return notebooks === state.notebooks ? state : { ...state, notebooks };
}
