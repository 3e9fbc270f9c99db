import { useMemo } from 'react';
import type { JournalState } from '../../model/state';
import { EMPTY_INDEX, updateSearchIndex, type SearchIndex } from './searchIndex';

// The page's one journal search index, kept between openings of the search so that opening it
// again after some typing only takes in the days that changed.
let pageIndex: SearchIndex = EMPTY_INDEX;

/** Brings the page's index up to date with the journal and answers it. */
function pageIndexOf(
  journals: JournalState['journals'],
  notebooks: JournalState['notebooks'],
  today: string,
): SearchIndex {
  pageIndex = updateSearchIndex(pageIndex, { journals, notebooks }, today);
  return pageIndex;
}

/** The search index of the journal as it is now, brought up to date from the last one built. */
export function useSearchIndex(state: JournalState, today: string): SearchIndex {
  const { journals, notebooks } = state;
  return useMemo(() => pageIndexOf(journals, notebooks, today), [journals, notebooks, today]);
}
