import type { SearchHit } from '../notebook/notebookText';
import type { SearchDocument, SearchIndex } from './searchIndex';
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

/** One entry of the results: the day or notebook, its first hit in its text, and its excerpt. */
export interface SearchResult {
  readonly kind: SearchDocument['kind'];
  readonly key: string;
  readonly first: SearchHit;
  readonly excerpt: Excerpt;
}

/**
 * A matching document as a result: the line that holds its first hit, cut to at most
 * EXCERPT_LENGTH characters around that hit, with every hit of every term in it marked.
 * Null when the document holds none of the terms.
 */
export function describeMatch(
  matcher: SearchMatcher,
  document: SearchDocument,
): SearchResult | null {
  const { text } = document;
  const first = firstHit(matcher, document);
  if (first === null) return null;
  const lineStart = text.lastIndexOf('\n', first.start - 1) + 1;
  const newline = text.indexOf('\n', first.start);
  const lineEnd = newline === -1 ? text.length : newline;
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
    first,
    excerpt: {
      text: text.slice(from, to),
      hits,
      cutBefore: from > lineStart,
      cutAfter: to < lineEnd,
    },
  };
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
