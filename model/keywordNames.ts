import { isReservedSlug, isValidSlug, MAX_SLUG_LENGTH, normalizeSlug, slugLength } from './state';

/**
 * Why a name cannot be a new keyword: nothing typed, not the shape of a slug, longer than a slug
 * may be, a device name Windows keeps for itself, or a keyword already.
 */
export type KeywordRefusal = 'empty' | 'shape' | 'too-long' | 'reserved' | 'taken';

/**
 * Why the name cannot become a keyword besides those in the list, or null when it can. `own` is
 * the keyword being renamed, whose own name is no refusal.
 */
export function keywordRefusal(
  keywords: readonly string[],
  name: string,
  own: string | null = null,
): KeywordRefusal | null {
  const slug = normalizeSlug(name);
  if (slug === '') return 'empty';
  if (!isValidSlug(slug)) {
    return slugLength(slug) > MAX_SLUG_LENGTH && isValidSlug(cutToLength(slug))
      ? 'too-long'
      : 'shape';
  }
  if (isReservedSlug(slug)) return 'reserved';
  return slug !== own && keywords.includes(slug) ? 'taken' : null;
}

const NOT_SLUG_RUN = /[^\p{L}\p{M}\p{Nd}]+/gu;
const LEADING_NON_LETTERS = /^[^\p{L}]+/u;
const MARK_AFTER_HYPHEN = /-\p{M}+/gu;

function cutToLength(slug: string): string {
  return [...slug].slice(0, MAX_SLUG_LENGTH).join('').replace(/-+$/, '');
}

/**
 * The name closest to what was typed that can be a new keyword: every run of characters a slug
 * cannot hold becomes one hyphen ("Work Log" gives "work-log"), anything before the first letter
 * goes, the result is cut to the longest slug; a name taken or reserved gets the first free
 * number ("con" gives "con-2"). Null when no letter is left to start one, or when the name can
 * be a keyword as it is.
 */
export function nearestKeywordName(
  keywords: readonly string[],
  name: string,
  own: string | null = null,
): string | null {
  if (keywordRefusal(keywords, name, own) === null) return null;
  const shaped = normalizeSlug(name)
    .replace(NOT_SLUG_RUN, '-')
    .replace(LEADING_NON_LETTERS, '')
    .replace(MARK_AFTER_HYPHEN, '-');
  const base = cutToLength(shaped.replace(/-+$/, ''));
  if (base === '' || !isValidSlug(base)) return null;
  const free = (slug: string) =>
    !isReservedSlug(slug) && (slug === own || !keywords.includes(slug));
  if (free(base)) return base === normalizeSlug(name) ? null : base;
  for (let n = 2; ; n++) {
    const suffix = `-${n}`;
    const numbered = `${cutToLength([...base].slice(0, MAX_SLUG_LENGTH - suffix.length).join(''))}${suffix}`;
    if (isValidSlug(numbered) && free(numbered)) return numbered;
  }
}
