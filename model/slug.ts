/**
 * Slugs: the names of keywords and of their notebooks, in any script, and how a name a user
 * types or a file carries becomes one.
 */
import { trimText } from './blankText';

/**
 * The pattern a slug matches as a whole, with the `u` flag: a letter of any script, then letters,
 * combining marks and decimal digits, in parts joined by single hyphens, each part after a hyphen
 * starting with a letter or digit. Marks are allowed after the first letter because many scripts
 * (Devanagari, Thai, Hebrew with points) cannot write a word without them.
 */
export const SLUG_PATTERN =
  '\\p{L}[\\p{L}\\p{M}\\p{Nd}]*(?:-[\\p{L}\\p{Nd}][\\p{L}\\p{M}\\p{Nd}]*)*';

/** The longest slug, in Unicode code points (for an ASCII slug, its characters). */
export const MAX_SLUG_LENGTH = 48;

/** The device names that cannot be file names; matched without regard to letter case. */
export const RESERVED_SLUG_PATTERN = '^(con|prn|aux|nul|com[0-9]|lpt[0-9])$';

const SLUG_REGEX = new RegExp(`^(?:${SLUG_PATTERN})$`, 'u');
const RESERVED_SLUG_REGEX = new RegExp(RESERVED_SLUG_PATTERN, 'i');
const LEADING_SLASHES = /^\/+/;

/**
 * The length of a slug as the length limit counts it: its Unicode code points, so that a letter
 * outside the Basic Multilingual Plane counts once, as it does for the user.
 */
export function slugLength(text: string): number {
  let length = text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        length--;
        i++;
      }
    }
  }
  return length;
}

/**
 * Whether the text is a slug: 1 to 48 code points matching the slug pattern, capitals and any
 * normalisation form allowed (a name as found on disk; `normalizeSlug` makes the stored form).
 */
export function isValidSlug(text: string): boolean {
  if (text.length === 0 || text.length > 2 * MAX_SLUG_LENGTH) return false;
  return slugLength(text) <= MAX_SLUG_LENGTH && SLUG_REGEX.test(text);
}

/** Whether the text is a device name that a new keyword may not take, in any letter case. */
export function isReservedSlug(text: string): boolean {
  return RESERVED_SLUG_REGEX.test(text);
}

const NON_ASCII = /[^\p{ASCII}]/u;

/**
 * The slug a user or a file means by a name: trimmed, lower-cased without regard to any locale,
 * in Unicode normalisation form C and without leading slashes. So a name typed or synced in a
 * decomposed form (e and a combining accent) is the same slug as its composed form. A blank
 * between the slash and the name survives, so `/ idea` does not become a valid slug.
 */
export function normalizeSlug(text: string): string {
  const lower = trimText(text).toLowerCase();
  const composed = NON_ASCII.test(lower) ? lower.normalize('NFC') : lower;
  return composed.replace(LEADING_SLASHES, '');
}

/** The slug as words: every hyphen shown as a space, as the keyword menu lists it. */
export function slugWords(slug: string): string {
  return slug.replaceAll('-', ' ');
}
