import { isWhiteSpaceCode, trimText } from '../../model/state';

/**
 * A journal search as typed: the terms a day or notebook must all hold, each a literal text
 * matched ignoring letter case. A word is a term; a text in double quotes is one term, blanks
 * and all, so it matches only as that phrase.
 */
export interface SearchQuery {
  readonly terms: readonly string[];
}

/**
 * The terms of a typed query: words split at blanks, and the text between two double quotes
 * kept whole (an unclosed quote runs to the end). Empty terms are dropped, and a term that
 * repeats another, ignoring letter case, is kept once.
 */
export function parseSearchQuery(text: string): SearchQuery {
  const terms: string[] = [];
  const seen = new Set<string>();
  const add = (term: string) => {
    const trimmed = trimText(term);
    const folded = trimmed.toLowerCase();
    if (trimmed === '' || seen.has(folded)) return;
    seen.add(folded);
    terms.push(trimmed);
  };
  let at = 0;
  while (at < text.length) {
    const code = text.charCodeAt(at);
    if (isWhiteSpaceCode(code)) {
      at += 1;
    } else if (text[at] === '"') {
      const close = text.indexOf('"', at + 1);
      const end = close === -1 ? text.length : close;
      add(text.slice(at + 1, end));
      at = end + 1;
    } else {
      let end = at;
      while (end < text.length && !isWhiteSpaceCode(text.charCodeAt(end)) && text[end] !== '"') {
        end += 1;
      }
      add(text.slice(at, end));
      at = end;
    }
  }
  return { terms };
}

/** Whether the query asks for nothing: no term at all. */
export function isEmptyQuery(query: SearchQuery): boolean {
  return query.terms.length === 0;
}
