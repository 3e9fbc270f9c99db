import { useMemo } from 'react';
import { findDocuments, narrows, type FoundDocuments, type SearchMatcher } from './journalSearch';
import type { SearchIndex } from './searchIndex';

/** How many recent searches are kept to start the next one from. */
const RECENT_SEARCHES = 16;

// The page's recent searches, newest first: a key typed at the end of the query narrows one of
// them, and a key deleted again usually returns to one of them exactly.
let recent: readonly FoundDocuments[] = [];

function sameTerms(a: SearchMatcher, b: SearchMatcher): boolean {
  return (
    a.terms.length === b.terms.length && a.terms.every((term, i) => term.text === b.terms[i]!.text)
  );
}

/**
 * The documents of the index that hold every term of the matcher, taken from a recent search of
 * the same query, or looked for among the matches of a recent search that this one narrows, or
 * else among the whole index.
 */
export function useFoundDocuments(index: SearchIndex, matcher: SearchMatcher): FoundDocuments {
  return useMemo(() => foundDocumentsOf(index, matcher), [index, matcher]);
}

/** Answers the search from the recent ones where it can, and remembers it among them. */
function foundDocumentsOf(index: SearchIndex, matcher: SearchMatcher): FoundDocuments {
  const current = recent.filter((found) => found.index === index);
  const same = current.find((found) => sameTerms(found.matcher, matcher));
  const found =
    same !== undefined
      ? { ...same, matcher }
      : findDocuments(
          index,
          matcher,
          current.find((earlier) => narrows(matcher, earlier.matcher)) ?? null,
        );
  recent = [found, ...current.filter((earlier) => earlier !== same)].slice(0, RECENT_SEARCHES);
  return found;
}
