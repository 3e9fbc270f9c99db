import { isBlank } from './blankText';
import type { FiledKey } from './filedKey';
import { isValidSlug, normalizeSlug } from './slug';
import {
  textMapFromEntries,
  textMapRecord,
  withMember,
  withoutMember,
  type TextMap,
} from './textMap';

export type { TextMap } from './textMap';
export { isBlank, isWhiteSpaceCode, trimText } from './blankText';
export {
  isReservedSlug,
  isValidSlug,
  MAX_SLUG_LENGTH,
  normalizeSlug,
  RESERVED_SLUG_PATTERN,
  SLUG_PATTERN,
  slugLength,
  slugWords,
} from './slug';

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

/** The shape of a date key: four-digit year, two-digit month and two-digit day, ASCII digits. */
export const DATE_KEY_PATTERN = '^\\d{4}-\\d{2}-\\d{2}$';

const DATE_KEY_REGEX = new RegExp(DATE_KEY_PATTERN);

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
