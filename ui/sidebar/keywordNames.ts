import type { KeywordRefusal } from '../../model/keywordNames';
import { isReservedSlug, isValidSlug, MAX_SLUG_LENGTH, normalizeSlug } from '../../model/state';

/** Whether a normalised name can name a new keyword: valid, not a device name. */
function isUsableName(name: string): boolean {
  return isValidSlug(name) && !isReservedSlug(name);
}

/**
 * The keyword the add form would register for the text typed into it, or null when adding is not
 * possible: the text normalised, valid, not reserved and not registered yet.
 */
export function addableName(text: string, keywords: readonly string[]): string | null {
  const name = normalizeSlug(text);
  return isUsableName(name) && !keywords.includes(name) ? name : null;
}

/**
 * The name the rename form would give the keyword in renaming, or null when renaming is not
 * possible: the text normalised, valid, not reserved, and either the keyword's own name or a
 * name not registered yet.
 */
export function renamableName(
  renaming: string | null,
  text: string,
  keywords: readonly string[],
): string | null {
  if (renaming === null) return null;
  const name = normalizeSlug(text);
  if (!isUsableName(name)) return null;
  return name === renaming || !keywords.includes(name) ? name : null;
}

/**
 * What the sidebar says under a keyword field whose name is refused, or null when nothing is
 * typed. `slug` is the typed name as a slug.
 */
export function refusalText(refusal: KeywordRefusal | null, slug: string): string | null {
  switch (refusal) {
    case null:
    case 'empty':
      return null;
    case 'shape':
      return 'A keyword starts with a letter and holds only letters, digits and single hyphens.';
    case 'too-long':
      return `A keyword has at most ${MAX_SLUG_LENGTH} letters.`;
    case 'reserved':
      return `“${slug}” is a name Windows keeps for a device, so it cannot name a notebook file.`;
    case 'taken':
      return `/${slug} is a keyword already.`;
  }
}

/** Whether the filter text finds the keyword: its slug form occurs in the keyword. */
export function keywordMatchesFilter(slug: string, filter: string): boolean {
  const wanted = normalizeSlug(filter);
  return wanted === '' || slug.includes(wanted);
}

/** How many keywords the list holds before it is sorted and gets a filter field. */
export const KEYWORD_FILTER_FROM = 11;
