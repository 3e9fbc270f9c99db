import { useState } from 'react';
import { isBlank } from '../../model/state';
import { differingNames, memberText, type TextMap } from '../../model/textMap';

/**
 * Whether the days the sidebar lists are certainly the same for two journals: the same day
 * names, and every day whose text changed is blank in both or in neither. Typing changes one
 * day's text on every key, and two versions of a journal one written from the other tell their
 * few differing days at once, so this costs little on every key.
 */
export function sameListing(previous: TextMap, next: TextMap): boolean {
  for (const name of differingNames(previous, next)) {
    const before = memberText(previous, name);
    const after = memberText(next, name);
    if (before === undefined || after === undefined) return false;
    if (isBlank(before) !== isBlank(after)) return false;
  }
  return true;
}

/**
 * The journal the sidebar's day lists are built from: the same one as long as the listing stays
 * the same for the same today, so lists memoised on it are not built again on every key. Each
 * journal is compared with the one just before it, which differs from it in a day or two.
 */
export function useListingJournal(journals: TextMap, today: string): TextMap {
  const [cached, setCached] = useState({ listed: journals, latest: journals, today });
  if (cached.latest === journals && cached.today === today) return cached.listed;
  // Taken in while drawing: the same journal and day always give the same listing.
  const next =
    cached.today !== today || !sameListing(cached.latest, journals)
      ? { listed: journals, latest: journals, today }
      : { ...cached, latest: journals };
  setCached(next);
  return next.listed;
}
