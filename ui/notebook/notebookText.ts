import { isValidDateKey, trimText } from '../../model/state';

/** A log date prefix at the start of a line: the leading line feed (or nothing) is kept. */
const LINE_LOG_DATE = /(^|\n)\d{4}-\d{2}-\d{2} — /g;

/** The first log date prefix anywhere in a text. */
const ANY_LOG_DATE = /\d{4}-\d{2}-\d{2} — /;

/** The tab text of a notebook that has no entry yet: as wide as any log date prefix. */
export const EMPTY_NOTEBOOK_TAB_TEXT = '0000-00-00 — ';

/** The tab text while log dates are hidden: continuation lines stay slightly indented. */
export const STRIPPED_TAB_TEXT = '  ';

/**
 * The notebook text as shown with log dates hidden: every log date prefix at the start of a line
 * removed. The dates are not checked, and the tab opening each continuation line stays.
 */
export function stripLogDates(text: string): string {
  return text.replace(LINE_LOG_DATE, '$1');
}

/**
 * Where an offset of the notebook text lies in the text shown with log dates hidden: moved back
 * by the prefixes removed before it; an offset inside a removed prefix goes to where it stood.
 */
export function strippedOffset(text: string, offset: number): number {
  let removed = 0;
  for (const match of text.matchAll(LINE_LOG_DATE)) {
    const prefixStart = match.index + match[1]!.length;
    if (prefixStart >= offset) break;
    removed += Math.min(offset, match.index + match[0].length) - prefixStart;
  }
  return offset - removed;
}

/**
 * The text whose width a tab takes in a notebook, so continuation lines start under the text of
 * their entry's first line: two spaces while dates are stripped, else the first log date prefix
 * in the notebook, or a placeholder prefix of the same width when it holds none.
 */
export function tabText(notebookText: string, stripping: boolean): string {
  if (stripping) return STRIPPED_TAB_TEXT;
  return ANY_LOG_DATE.exec(notebookText)?.[0] ?? EMPTY_NOTEBOOK_TAB_TEXT;
}

/** One occurrence of the search text: its start and end offsets in the shown text. */
export interface SearchHit {
  readonly start: number;
  readonly end: number;
}

/**
 * What a search shows: everything when the query is blank; the hits when the query occurs;
 * otherwise nothing but a status line naming the trimmed query.
 */
export type NotebookSearch =
  | { readonly kind: 'all' }
  | { readonly kind: 'hits'; readonly hits: readonly SearchHit[] }
  | { readonly kind: 'empty'; readonly query: string };

const REGEXP_SYNTAX = /[\\^$.*+?()[\]{}|/]/g;

/**
 * Every occurrence of the query in the text, taken literally and ignoring letter case, left to
 * right without overlaps. An empty query has none.
 */
export function findHits(text: string, query: string): SearchHit[] {
  if (query === '') return [];
  const pattern = new RegExp(query.replace(REGEXP_SYNTAX, '\\$&'), 'gi');
  const hits: SearchHit[] = [];
  for (const match of text.matchAll(pattern)) {
    hits.push({ start: match.index, end: match.index + match[0].length });
  }
  return hits;
}

/** The search state of the shown text for the query as typed (surrounding blanks ignored). */
export function searchNotebook(shownText: string, query: string): NotebookSearch {
  const trimmed = trimText(query);
  if (trimmed === '') return { kind: 'all' };
  const hits = findHits(shownText, trimmed);
  return hits.length > 0 ? { kind: 'hits', hits } : { kind: 'empty', query: trimmed };
}

/** A stretch of the shown text, marked when it is a hit, with where it starts. */
export interface TextRun {
  readonly text: string;
  readonly hit: boolean;
  readonly start: number;
}

/** The shown text cut into runs at the hits' edges, hits marked, in order. */
export function hitRuns(text: string, hits: readonly SearchHit[]): TextRun[] {
  const runs: TextRun[] = [];
  let at = 0;
  for (const hit of hits) {
    if (hit.start > at) runs.push({ text: text.slice(at, hit.start), hit: false, start: at });
    runs.push({ text: text.slice(hit.start, hit.end), hit: true, start: hit.start });
    at = hit.end;
  }
  if (at < text.length) runs.push({ text: text.slice(at), hit: false, start: at });
  return runs;
}

/** The position of the hit after (`step` 1) or before (-1) the current one, going round. */
export function stepHit(current: number, count: number, step: 1 | -1): number {
  if (count <= 0) return 0;
  return (((current + step) % count) + count) % count;
}

const LOG_DATE_AT_LINE_START = /^(\d{4}-\d{2}-\d{2}) — /;

/**
 * The date of the log date an offset lies on: the offset falls within the date at the start of
 * an entry's line (its ten characters, either edge included). Null anywhere else, and for a date
 * that names no real day.
 */
export function logDateAt(text: string, offset: number): string | null {
  const lineStart = text.lastIndexOf('\n', offset - 1) + 1;
  const match = LOG_DATE_AT_LINE_START.exec(text.slice(lineStart, lineStart + 13));
  if (match === null || offset - lineStart > 10) return null;
  const date = match[1] ?? '';
  return isValidDateKey(date) ? date : null;
}
