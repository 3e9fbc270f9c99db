import { dayKeys } from './dayKeys';
import {
  charKind,
  charWidth,
  HYPHEN_CHAR,
  LETTER_CHAR,
  MARK_CHAR,
  NOT_SLUG,
  slugCharAt,
  slugCharBefore,
} from './slugChars';
import { isBlank } from './blankText';
import { makeFiledKey, type FiledKey } from './filedKey';
import { isValidSlug, MAX_SLUG_LENGTH, normalizeSlug, slugLength } from './slug';

export { makeFiledKey, type FiledKey } from './filedKey';

/** One slash and slug at the start of a line (after any spaces and tabs), registered or not. */
export interface ClipToken {
  /** The slug as written, in lower case. */
  readonly slug: string;
  /** Offset of the slash. */
  readonly tokenStart: number;
  /** Offset just past the slug's last character. */
  readonly tokenEnd: number;
}

/**
 * One clip of a registered keyword: the words after its token and the indented lines directly
 * below it. Offsets count UTF-16 code units of the text the clip was found in.
 */
export interface Clip {
  /** The keyword, in lower case. */
  readonly slug: string;
  /** The clip's lines without their indentation and trailing blanks. */
  readonly text: string;
  readonly tokenStart: number;
  readonly tokenEnd: number;
  /** The first character after the token that is not a space or tab, at most the line's end. */
  readonly contentStart: number;
  /** The end of the clip's last line: that line's line feed, or the end of the text. */
  readonly contentEnd: number;
}

/** A clip reduced to what filing compares: its keyword and its text. */
export interface ClipText {
  readonly slug: string;
  readonly text: string;
}

/** A slash the user is typing before the caret, and the characters typed after it. */
export interface SlashTrigger {
  readonly slashIndex: number;
  readonly query: string;
}

const LINE_FEED = 0x0a;
const SPACE = 0x20;
const TAB = 0x09;
const SLASH = 0x2f;

function isBlankCode(code: number): boolean {
  return code === SPACE || code === TAB;
}

function isSlugChar(read: number): boolean {
  return charKind(read) !== NOT_SLUG;
}

/**
 * The token that starts the line beginning at lineStart, or null. The slug is the whole run of
 * letters, marks, digits and hyphens after the slash: it must have the slug's shape, at most 48
 * code points, and be followed by some character (which then cannot be a slug character). This
 * accepts exactly what the slug pattern followed by a look-ahead for such a character does.
 */
function tokenAtLine(text: string, lineStart: number): ClipToken | null {
  const length = text.length;
  let i = lineStart;
  while (i < length && isBlankCode(text.charCodeAt(i))) i++;
  if (i >= length || text.charCodeAt(i) !== SLASH) return null;
  const slugStart = i + 1;
  if (slugStart >= length) return null;
  const first = slugCharAt(text, slugStart);
  if (charKind(first) !== LETTER_CHAR) return null;
  let j = slugStart + charWidth(first);
  let ascii = text.charCodeAt(slugStart) < 0x80;
  let codePoints = 1;
  let previousHyphen = false;
  while (j < length) {
    const read = slugCharAt(text, j);
    const kind = charKind(read);
    if (kind === NOT_SLUG) break;
    // A hyphen must stand between two parts, and a part cannot begin with a mark.
    if (previousHyphen && (kind === HYPHEN_CHAR || kind === MARK_CHAR)) return null;
    previousHyphen = kind === HYPHEN_CHAR;
    if (text.charCodeAt(j) >= 0x80) ascii = false;
    j += charWidth(read);
    codePoints++;
  }
  if (j >= length || previousHyphen) return null;
  const written = text.slice(slugStart, j);
  const slug = ascii ? written.toLowerCase() : normalizeSlug(written);
  if ((ascii ? codePoints : slugLength(slug)) > MAX_SLUG_LENGTH) return null;
  return { slug, tokenStart: i, tokenEnd: j };
}

function lineEndAt(text: string, from: number): number {
  const end = text.indexOf('\n', from);
  return end === -1 ? text.length : end;
}

/** Every clip token of the text, registered or not, in text order. */
export function scanClipTokens(text: string): ClipToken[] {
  const tokens: ClipToken[] = [];
  let lineStart = 0;
  for (;;) {
    const token = tokenAtLine(text, lineStart);
    if (token) tokens.push(token);
    const lineFeed = text.indexOf('\n', lineStart);
    if (lineFeed === -1) return tokens;
    lineStart = lineFeed + 1;
  }
}

/** The registered slugs of a keyword list: each normalised, and kept when it is a valid slug. */
export function keywordSet(keywords: readonly string[]): Set<string> {
  const set = new Set<string>();
  for (const keyword of keywords) {
    const slug = normalizeSlug(keyword);
    if (isValidSlug(slug)) set.add(slug);
  }
  return set;
}

/** The clip whose registered token is given, with its content's extent and normalised text. */
function clipOfToken(text: string, token: ClipToken, registered: ReadonlySet<string>): Clip {
  const length = text.length;
  const lineEnd = lineEndAt(text, token.tokenEnd);
  let contentStart = token.tokenEnd;
  while (contentStart < lineEnd && isBlankCode(text.charCodeAt(contentStart))) contentStart++;
  let contentEnd = lineEnd;
  // Indented lines continue the clip until an empty or unindented line, the end of the text,
  // or a line that starts a registered clip of its own.
  while (contentEnd < length) {
    const next = contentEnd + 1;
    if (next >= length || !isBlankCode(text.charCodeAt(next))) break;
    const nested = tokenAtLine(text, next);
    if (nested && registered.has(nested.slug)) break;
    contentEnd = lineEndAt(text, next);
  }
  return {
    slug: token.slug,
    text: normalizeClipText(text, contentStart, contentEnd),
    tokenStart: token.tokenStart,
    tokenEnd: token.tokenEnd,
    contentStart,
    contentEnd,
  };
}

// Keyword lists are immutable values, so their registered sets are kept per list: an import or a
// whole-journal pass scans thousands of days with one list.
const registeredSets = new WeakMap<readonly string[], ReadonlySet<string>>();

function registeredSlugs(keywords: readonly string[]): ReadonlySet<string> {
  let registered = registeredSets.get(keywords);
  if (!registered) {
    registered = keywordSet(keywords);
    registeredSets.set(keywords, registered);
  }
  return registered;
}

/** Every clip of a registered keyword in the text, in ascending token order. */
export function findClips(text: string, keywords: readonly string[]): Clip[] {
  const registered = registeredSlugs(keywords);
  const clips: Clip[] = [];
  if (registered.size === 0) return clips;
  let lineStart = 0;
  for (;;) {
    const token = tokenAtLine(text, lineStart);
    let lineEnd: number;
    if (token && registered.has(token.slug)) {
      const clip = clipOfToken(text, token, registered);
      clips.push(clip);
      lineEnd = clip.contentEnd;
    } else {
      lineEnd = text.indexOf('\n', lineStart);
    }
    if (lineEnd === -1 || lineEnd >= text.length) return clips;
    lineStart = lineEnd + 1;
  }
}

/**
 * The text of a clip whose content spans start to end: its lines without their indentation and
 * trailing spaces and tabs, with the line feeds at the end removed. Lines of only blanks inside
 * stay as empty lines; an empty first line (nothing after the token) stays too.
 */
export function normalizeClipText(text: string, start: number, end: number): string {
  let lineEnd = text.indexOf('\n', start);
  if (lineEnd === -1 || lineEnd >= end) return text.slice(start, trimmedEnd(text, start, end));
  let clipText = text.slice(start, trimmedEnd(text, start, lineEnd));
  // Line feeds before empty lines are held back: at the end of the text they are dropped.
  let heldFeeds = 0;
  while (lineEnd < end) {
    const lineStart = lineEnd + 1;
    lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd === -1 || lineEnd > end) lineEnd = end;
    let from = lineStart;
    while (from < lineEnd && isBlankCode(text.charCodeAt(from))) from++;
    const to = trimmedEnd(text, from, lineEnd);
    heldFeeds++;
    if (to > from) {
      clipText += '\n'.repeat(heldFeeds) + text.slice(from, to);
      heldFeeds = 0;
    }
  }
  return clipText;
}

/** The end of the range from start to end without its trailing spaces and tabs. */
function trimmedEnd(text: string, start: number, end: number): number {
  while (end > start && isBlankCode(text.charCodeAt(end - 1))) end--;
  return end;
}

/** Whether the clip is finished: its text is not blank and at least one line feed follows it. */
export function isClosedClip(clip: Clip, text: string): boolean {
  return clip.contentEnd < text.length && !isBlank(clip.text);
}

/** The finished clips of the text: those with text that a line feed follows, in text order. */
export function closedClips(text: string, keywords: readonly string[]): Clip[] {
  return findClips(text, keywords).filter((clip) => isClosedClip(clip, text));
}

/**
 * The clip the user is still writing: the last clip of the text when it reaches the very end of
 * the text and its text is not blank; null otherwise. A text has at most one.
 */
export function openClip(text: string, keywords: readonly string[]): Clip | null {
  const last = findClips(text, keywords).at(-1);
  return last && last.contentEnd === text.length && !isBlank(last.text) ? last : null;
}

/** Whether the position lies in the clip, from just before its slash to the end of its content. */
export function isInClip(position: number, clip: Clip): boolean {
  return clip.tokenStart <= position && position <= clip.contentEnd;
}

/** The first clip that holds the caret, blank clips included; null when no clip does. */
export function clipAtCaret(text: string, caret: number, keywords: readonly string[]): Clip | null {
  const position = Math.min(Math.max(caret, 0), text.length);
  return findClips(text, keywords).find((clip) => isInClip(position, clip)) ?? null;
}

/**
 * The slash the user is typing: a slash at the start of the text or after a space, tab or line
 * feed, followed by at most 48 slug characters (letters, marks, digits, hyphens) up to the caret. Unlike a clip token
 * it may stand in the middle of a line. Null when the caret follows no such slash.
 */
export function findSlashTrigger(text: string, caret: number): SlashTrigger | null {
  if (!(caret >= 1)) return null;
  const end = Math.min(caret, text.length);
  let i = end;
  let codePoints = 0;
  while (i > 0) {
    const read = slugCharBefore(text, i);
    if (!isSlugChar(read)) break;
    i -= charWidth(read);
    codePoints++;
  }
  if (i === 0 || text.charCodeAt(i - 1) !== SLASH) return null;
  const slashIndex = i - 1;
  if (codePoints > MAX_SLUG_LENGTH) return null;
  if (slashIndex > 0) {
    const before = text.charCodeAt(slashIndex - 1);
    if (!isBlankCode(before) && before !== LINE_FEED) return null;
  }
  return { slashIndex, query: text.slice(i, end) };
}

/**
 * The clips filed for a day, as slug and text, in the order of the filed list. A key of the day
 * without a second line feed is skipped.
 */
export function filedClipsOfDay(filed: readonly FiledKey[], dateKey: string): ClipText[] {
  const prefix = dateKey + '\n';
  const clips: ClipText[] = [];
  for (const key of filed) {
    if (!key.startsWith(prefix)) continue;
    const slugEnd = key.indexOf('\n', prefix.length);
    if (slugEnd === -1) continue;
    clips.push({ slug: key.slice(prefix.length, slugEnd), text: key.slice(slugEnd + 1) });
  }
  return clips;
}

/** How many times the key occurs in the filed list. */
export function countKey(filed: readonly FiledKey[], key: FiledKey): number {
  let count = 0;
  for (const element of filed) if (element === key) count++;
  return count;
}

/**
 * The token starts of the day's clips that are filed. Each filed key marks at most one clip, the
 * earliest unmarked clip with text that it names, so of two identical clips with one key only the
 * first is marked. The open clip counts when its key is filed.
 */
export function filedClipStarts(
  dateKey: string,
  clips: readonly Clip[],
  filed: readonly FiledKey[],
): Set<number> {
  const starts = new Set<number>();
  if (clips.length === 0) return starts;
  const remaining = countDayKeys(filed, dateKey);
  for (const clip of clips) {
    if (isBlank(clip.text)) continue;
    const key = makeFiledKey(dateKey, clip.slug, clip.text);
    const count = remaining.get(key) ?? 0;
    if (count === 0) continue;
    remaining.set(key, count - 1);
    starts.add(clip.tokenStart);
  }
  return starts;
}

/** How many times each key of the day occurs in the filed list. */
export function countDayKeys(filed: readonly FiledKey[], dateKey: string): Map<FiledKey, number> {
  const counts = new Map<FiledKey, number>();
  for (const key of dayKeys(filed, dateKey)) counts.set(key, (counts.get(key) ?? 0) + 1);
  return counts;
}
