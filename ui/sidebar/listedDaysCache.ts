import { useRef } from 'react';
import { isBlank } from '../../model/state';
import type { TextMap } from '../../model/textMap';

/**
 * Whether the days the sidebar lists are certainly the same for two journals: the same day
 * names, and every day whose text changed is blank in both or in neither. Typing changes one
 * day's text on every key, so this tells in one pass of identity checks that the lists, sorted
 * and grouped, need not be built again.
 */
export function sameListing(previous: TextMap, next: TextMap): boolean {
  if (previous === next) return true;
  const names = Object.keys(next);
  if (names.length !== Object.keys(previous).length) return false;
  for (const name of names) {
    if (!Object.hasOwn(previous, name)) return false;
    const before = previous[name];
    const after = next[name];
    if (before !== after && isBlank(before ?? '') !== isBlank(after ?? '')) return false;
  }
  return true;
}

/**
 * The journal the sidebar's day lists are built from: the previous one as long as the listing
 * stays the same for the same today, so lists memoised on it are not built again on every key.
 */
export function useListingJournal(journals: TextMap, today: string): TextMap {
  const cache = useRef({ journals, today });
  const cached = cache.current;
  if (cached.today !== today || !sameListing(cached.journals, journals)) {
    cache.current = { journals, today };
  }
  return cache.current.journals;
}
