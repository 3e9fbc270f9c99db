import type { SearchHit } from '../notebook/notebookText';
import { searchDocument, type SearchDocument, type SearchIndex } from './searchIndex';
import type { SearchQuery } from './searchQuery';

/** The longest stretch of a matching line a result shows. */
export const EXCERPT_LENGTH = 160;

/** How much of the line before the first hit a clipped excerpt keeps. */
const EXCERPT_LEAD = 40;

const REGEXP_SYNTAX = /[\\^$.*+?()[\]{}|/]/g;

/** A term as a pattern that matches exactly its characters, ignoring letter case. */
function termPattern(term: string, flags: string): RegExp {
  return new RegExp(term.replace(REGEXP_SYNTAX, '\\$&'), flags);
}

/** One term of a query, ready to look for. */
interface Term {
  readonly text: string;
  /** The term in lower case; null when lower case changes its length. */
  readonly folded: string | null;
  /** The term as a pattern of its characters ignoring letter case, for texts without a fold. */
  readonly pattern: RegExp;
}

/**
 * A query made ready to run over many documents. Its terms are matched literally and ignoring
 * letter case, as the notebook search does: by comparing lower-case texts wherever lower case
 * keeps a text's length (so offsets stay the text's own), by a case-ignoring pattern elsewhere.
 */
export interface SearchMatcher {
  readonly terms: readonly Term[];
}

/** The matcher of a query. */
export function searchMatcher(query: SearchQuery): SearchMatcher {
  return {
    terms: query.terms.map((text) => {
      const lower = text.toLowerCase();
      return {
        text,
        folded: lower.length === text.length ? lower : null,
        pattern: termPattern(text, 'gi'),
      };
    }),
  };
}

/** Where a term occurs in a document from an offset on: its start and end, or null. */
function occurrence(term: Term, document: SearchDocument, from: number): SearchHit | null {
  if (term.folded !== null && document.folded !== null) {
    const start = document.folded.indexOf(term.folded, from);
    return start === -1 ? null : { start, end: start + term.folded.length };
  }
  term.pattern.lastIndex = from;
  const match = term.pattern.exec(document.text);
  return match === null ? null : { start: match.index, end: match.index + match[0].length };
}

/** Whether a document holds every term of the matcher; a matcher without terms matches nothing. */
export function matchesAll(matcher: SearchMatcher, document: SearchDocument): boolean {
  if (matcher.terms.length === 0) return false;
  for (const term of matcher.terms) if (occurrence(term, document, 0) === null) return false;
  return true;
}

/**
 * The documents of the index that hold every term, in the index's order: days newest first,
 * then notebooks.
 */
export function matchingDocuments(index: SearchIndex, matcher: SearchMatcher): SearchDocument[] {
  const found: SearchDocument[] = [];
  if (matcher.terms.length === 0) return found;
  for (const document of index.days) if (matchesAll(matcher, document)) found.push(document);
  for (const document of index.books) if (matchesAll(matcher, document)) found.push(document);
  return found;
}

/**
 * Every occurrence of every term between two offsets of a document, in order, left to right
 * without overlaps for each term, and overlapping hits of different terms joined into one.
 */
export function hitsBetween(
  matcher: SearchMatcher,
  document: SearchDocument,
  from: number,
  to: number,
): SearchHit[] {
  const hits: SearchHit[] = [];
  for (const term of matcher.terms) {
    let at = from;
    for (let hit = occurrence(term, document, at); hit !== null && hit.start < to;) {
      hits.push({ start: hit.start, end: Math.min(to, hit.end) });
      at = Math.max(hit.end, hit.start + 1);
      hit = occurrence(term, document, at);
    }
  }
  hits.sort((a, b) => a.start - b.start || b.end - a.end);
  const joined: SearchHit[] = [];
  for (const hit of hits) {
    const last = joined.at(-1);
    if (last !== undefined && hit.start <= last.end) {
      if (hit.end > last.end) joined[joined.length - 1] = { start: last.start, end: hit.end };
    } else {
      joined.push(hit);
    }
  }
  return joined;
}

/** The first occurrence of any term in a document: the one that starts first, longest on a tie. */
export function firstHit(matcher: SearchMatcher, document: SearchDocument): SearchHit | null {
  let first: SearchHit | null = null;
  for (const term of matcher.terms) {
    const hit = occurrence(term, document, 0);
    if (hit === null) continue;
    if (
      first === null ||
      hit.start < first.start ||
      (hit.start === first.start && hit.end > first.end)
    ) {
      first = hit;
    }
  }
  return first;
}

/**
 * The stretch of a matching line a result shows: its text, the hits in it (offsets within the
 * excerpt), and whether the line goes on before or after it.
 */
export interface Excerpt {
  readonly text: string;
  readonly hits: readonly SearchHit[];
  readonly cutBefore: boolean;
  readonly cutAfter: boolean;
}

/**
 * One entry of the results: the day, or the notebook entry, with the hit to select in the day's
 * or notebook's text and the excerpt of its line.
 */
export interface SearchResult {
  readonly kind: SearchDocument['kind'];
  readonly key: string;
  /** The hit a result opens at, in the whole day's or notebook's text. */
  readonly first: SearchHit;
  readonly excerpt: Excerpt;
  /** Where the notebook entry starts in the notebook's text; 0 for a day. */
  readonly entryStart: number;
}

/** The line a result shows: its extent and its first hit. */
interface ShownLine {
  readonly start: number;
  readonly end: number;
  readonly first: SearchHit;
}

/**
 * The line that best shows why a document matched: the first line that holds every term, else
 * the first of the lines holding the most terms; with its first hit (the one that starts first,
 * longest on a tie). Null when the document holds none of the terms.
 */
export function shownLine(matcher: SearchMatcher, document: SearchDocument): ShownLine | null {
  const { text } = document;
  // For each line that holds a term (by its start): how many terms it holds, and its first hit.
  const counts = new Map<number, number>();
  const firsts = new Map<number, SearchHit>();
  for (const term of matcher.terms) {
    for (let hit = occurrence(term, document, 0); hit !== null;) {
      const lineStart = text.lastIndexOf('\n', hit.start - 1) + 1;
      counts.set(lineStart, (counts.get(lineStart) ?? 0) + 1);
      const earlier = firsts.get(lineStart);
      if (
        earlier === undefined ||
        hit.start < earlier.start ||
        (hit.start === earlier.start && hit.end > earlier.end)
      ) {
        firsts.set(lineStart, hit);
      }
      // The term's first hit in a line is all that counts: go on from the next line.
      const newline = text.indexOf('\n', hit.start);
      hit = newline === -1 ? null : occurrence(term, document, newline + 1);
    }
  }
  let best = -1;
  let most = 0;
  for (const [lineStart, count] of counts) {
    if (count > most || (count === most && lineStart < best)) {
      best = lineStart;
      most = count;
    }
  }
  const first = firsts.get(best);
  if (first === undefined) return null;
  const newline = text.indexOf('\n', first.start);
  return { start: best, end: newline === -1 ? text.length : newline, first };
}

/**
 * A matching document as a result: the line `shownLine` picks, cut to at most EXCERPT_LENGTH
 * characters around its first hit, with every hit of every term in it marked. Null when the
 * document holds none of the terms. `entryStart` is where the document starts in the text the
 * result opens (a notebook entry inside its notebook).
 */
export function describeMatch(
  matcher: SearchMatcher,
  document: SearchDocument,
  entryStart = 0,
): SearchResult | null {
  const { text } = document;
  const line = shownLine(matcher, document);
  if (line === null) return null;
  const { first } = line;
  const lineStart = line.start;
  const lineEnd = line.end;
  let from = lineStart;
  if (first.start - lineStart > EXCERPT_LEAD && lineEnd - lineStart > EXCERPT_LENGTH) {
    from = Math.max(lineStart, Math.min(first.start - EXCERPT_LEAD, lineEnd - EXCERPT_LENGTH));
  }
  const to = Math.min(lineEnd, from + EXCERPT_LENGTH);
  const hits = hitsBetween(matcher, document, from, to).map((hit) => ({
    start: hit.start - from,
    end: hit.end - from,
  }));
  return {
    kind: document.kind,
    key: document.key,
    first: { start: first.start + entryStart, end: first.end + entryStart },
    excerpt: {
      text: text.slice(from, to),
      hits,
      cutBefore: from > lineStart,
      cutAfter: to < lineEnd,
    },
    entryStart,
  };
}

/** A log date at the start of a line: where a notebook entry begins. */
const ENTRY_START = /(^|\n)\d{4}-\d{2}-\d{2} — /g;

/**
 * Where the entries of a notebook text start: at every line that begins with a log date, and at
 * 0 for text before the first one.
 */
export function notebookEntryStarts(text: string): number[] {
  const starts: number[] = [];
  for (const match of text.matchAll(ENTRY_START)) starts.push(match.index + match[1]!.length);
  if (starts[0] !== 0) starts.unshift(0);
  return starts;
}

/**
 * The results of a matching notebook: one for each of its entries that holds every term, each
 * opening the notebook at that entry; a notebook whose terms are spread over several entries,
 * none holding them all, is one result of its own.
 */
export function notebookResults(matcher: SearchMatcher, notebook: SearchDocument): SearchResult[] {
  const { text } = notebook;
  const starts = notebookEntryStarts(text);
  const results: SearchResult[] = [];
  starts.forEach((start, i) => {
    const end = starts[i + 1] ?? text.length;
    const entry =
      notebook.folded === null
        ? searchDocument('notebook', notebook.key, text.slice(start, end))
        : {
            kind: 'notebook' as const,
            key: notebook.key,
            text: text.slice(start, end),
            folded: notebook.folded.slice(start, end),
          };
    if (!matchesAll(matcher, entry)) return;
    const result = describeMatch(matcher, entry, start);
    if (result !== null) results.push(result);
  });
  if (results.length > 0) return results;
  const whole = describeMatch(matcher, notebook);
  return whole === null ? [] : [whole];
}

/**
 * Whether every document holding all terms of `next` also holds all terms of `previous`, judged
 * on lower-case texts: each earlier term lies inside some term of the new query. This is what
 * typing on at the end of a query does, so the new matches can be looked for among the old ones.
 */
export function narrows(next: SearchMatcher, previous: SearchMatcher): boolean {
  if (previous.terms.length === 0) return false;
  return previous.terms.every(
    (term) =>
      term.folded !== null &&
      next.terms.some((longer) => longer.folded !== null && longer.folded.includes(term.folded!)),
  );
}

/** The documents of an index that a matcher found, kept so that a narrower query starts there. */
export interface FoundDocuments {
  readonly index: SearchIndex;
  readonly matcher: SearchMatcher;
  readonly documents: readonly SearchDocument[];
}

/**
 * The documents of the index holding every term, in the index's order, as `matchingDocuments`
 * gives them. When an earlier search of the same index is narrowed by this one, only its
 * documents are looked through again, together with the rare documents compared by pattern
 * rather than by lower case, whose matches the narrowing test does not cover.
 */
export function findDocuments(
  index: SearchIndex,
  matcher: SearchMatcher,
  previous: FoundDocuments | null,
): FoundDocuments {
  if (previous === null || previous.index !== index || !narrows(matcher, previous.matcher)) {
    return { index, matcher, documents: matchingDocuments(index, matcher) };
  }
  const candidates = new Set(previous.documents);
  const documents: SearchDocument[] = [];
  const look = (list: readonly SearchDocument[]) => {
    for (const document of list) {
      if ((candidates.has(document) || document.folded === null) && matchesAll(matcher, document)) {
        documents.push(document);
      }
    }
  };
  look(index.days);
  look(index.books);
  return { index, matcher, documents };
}
