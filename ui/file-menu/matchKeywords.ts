import { normalizeSlug, slugWords } from '../../model/state';

/**
 * The keywords the menu offers for what was typed after the slash, in keyword-list order: all of
 * them for an empty query, else those that start with the query or whose words (hyphens read as
 * spaces) contain it.
 */
export function matchKeywords(query: string, keywords: readonly string[]): string[] {
  const wanted = normalizeSlug(query);
  if (wanted === '') return keywords.slice();
  return keywords.filter((slug) => slug.startsWith(wanted) || slugWords(slug).includes(wanted));
}
