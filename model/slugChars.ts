/**
 * The characters a slug is written with, read one code point at a time from a text: what clip
 * tokens and the slash trigger scan. ASCII is decided by its code; anything else by its Unicode
 * general category, the same classes the slug pattern names.
 */

/** What one character is to a slug: one of the constants below. */
export type SlugChar = 0 | 1 | 2 | 3 | 4;

/** Ends a slug: a blank, punctuation, a lone surrogate. */
export const NOT_SLUG: SlugChar = 0;
export const LETTER_CHAR: SlugChar = 1;
/** A combining mark: continues a slug, never starts one or a part after a hyphen. */
export const MARK_CHAR: SlugChar = 2;
export const DIGIT_CHAR: SlugChar = 3;
export const HYPHEN_CHAR: SlugChar = 4;

const LETTER = /^\p{L}$/u;
const MARK = /^\p{M}$/u;
const DIGIT = /^\p{Nd}$/u;

const HYPHEN_CODE = 0x2d;

function classifyAscii(code: number): SlugChar {
  if ((code >= 0x61 && code <= 0x7a) || (code >= 0x41 && code <= 0x5a)) return LETTER_CHAR;
  if (code >= 0x30 && code <= 0x39) return DIGIT_CHAR;
  return code === HYPHEN_CODE ? HYPHEN_CHAR : NOT_SLUG;
}

function classifyCodePoint(character: string): SlugChar {
  if (LETTER.test(character)) return LETTER_CHAR;
  if (MARK.test(character)) return MARK_CHAR;
  return DIGIT.test(character) ? DIGIT_CHAR : NOT_SLUG;
}

/**
 * What the character starting at offset `i` is to a slug, and how many UTF-16 code units it
 * takes (1 or 2), as `kind * 4 + width`; read it with `charKind` and `charWidth`. A lone
 * surrogate is no slug character. `i` must lie inside the text.
 */
export function slugCharAt(text: string, i: number): number {
  const code = text.charCodeAt(i);
  if (code < 0x80) return classifyAscii(code) * 4 + 1;
  if (code >= 0xd800 && code <= 0xdbff) {
    const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (next < 0xdc00 || next > 0xdfff) return NOT_SLUG * 4 + 1;
    return classifyCodePoint(text.slice(i, i + 2)) * 4 + 2;
  }
  if (code >= 0xdc00 && code <= 0xdfff) return NOT_SLUG * 4 + 1;
  return classifyCodePoint(text[i] ?? '') * 4 + 1;
}

/**
 * The character ending just before offset `end`, as `slugCharAt` gives it: for walking a text
 * backwards. `end` must be above 0.
 */
export function slugCharBefore(text: string, end: number): number {
  const code = text.charCodeAt(end - 1);
  if (code >= 0xdc00 && code <= 0xdfff && end >= 2) {
    const high = text.charCodeAt(end - 2);
    if (high >= 0xd800 && high <= 0xdbff) return slugCharAt(text, end - 2);
  }
  return slugCharAt(text, end - 1);
}

/** The kind of a character read by `slugCharAt`. */
export function charKind(read: number): SlugChar {
  return (read >> 2) as SlugChar;
}

/** The code units of a character read by `slugCharAt`. */
export function charWidth(read: number): number {
  return read & 3;
}
