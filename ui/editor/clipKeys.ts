import { clipAtCaret, type Clip } from '../../model/clips';

/** A text the editor produced itself, with the caret position that goes with it. */
export interface EditResult {
  readonly text: string;
  readonly caret: number;
}

/** The stretch of text a clip key replaces, from `pos` up to `stop`. */
export interface InsertionRange {
  readonly pos: number;
  readonly stop: number;
}

/** The blanks a new line of a clip starts with, given the clip that line joins. */
export type PrefixOf = (clip: Clip) => string;

function isBlankChar(ch: string | undefined): boolean {
  return ch === ' ' || ch === '\t';
}

/**
 * Where a clip key puts its text for a selection from start to end. The clip's token is never
 * split: a caret in the slash or keyword moves to the end of the clip's first line (or, when the
 * selection reaches into the content, the replaced stretch begins at the content). A caret at the
 * very start of an indented line moves past that line's indentation.
 */
export function insertionRange(
  text: string,
  start: number,
  end: number,
  clip: Clip | undefined,
): InsertionRange {
  let pos = Math.min(Math.max(start, 0), text.length);
  let stop = Math.min(Math.max(end, pos), text.length);
  if (clip === undefined) return { pos, stop };
  if (pos < clip.tokenEnd) {
    if (stop <= clip.contentStart) {
      const lineFeed = text.indexOf('\n', clip.tokenEnd);
      pos = lineFeed === -1 || lineFeed > clip.contentEnd ? clip.contentEnd : lineFeed;
      stop = pos;
    } else {
      pos = clip.contentStart;
    }
  }
  if (pos > 0 && text[pos - 1] === '\n' && isBlankChar(text[pos])) {
    while (isBlankChar(text[pos])) pos++;
    if (stop < pos) stop = pos;
  }
  return { pos, stop };
}

function replaceRange(text: string, range: InsertionRange, inserted: string): EditResult {
  return {
    text: text.slice(0, range.pos) + inserted + text.slice(range.stop),
    caret: range.pos + inserted.length,
  };
}

/**
 * Enter inside a clip: replaces the selection (moved off the token, past a line's indentation)
 * by a line feed and the clip's alignment blanks, so the new line continues the same clip with
 * the caret lined up under its content. Outside any clip it is a plain line feed.
 */
export function continueClip(
  text: string,
  start: number,
  end: number,
  keywords: readonly string[],
  prefixOf: PrefixOf,
): EditResult {
  const clip = clipAtCaret(text, start, keywords) ?? undefined;
  const range = insertionRange(text, start, end, clip);
  return replaceRange(text, range, clip === undefined ? '\n' : '\n' + prefixOf(clip));
}

/**
 * Shift+Enter inside a clip: moves the caret to the start of the line after the clip. A clip that
 * runs to the end of the text gets two line feeds after it first, which finishes it. None when no
 * clip holds the position.
 */
export function leaveClip(
  text: string,
  position: number,
  keywords: readonly string[],
): EditResult | null {
  const clip = clipAtCaret(text, position, keywords);
  if (!clip) return null;
  if (clip.contentEnd < text.length) {
    const caret = text[clip.contentEnd] === '\n' ? clip.contentEnd + 1 : clip.contentEnd;
    return { text, caret };
  }
  const next = text + '\n\n';
  return { text: next, caret: next.length };
}

/** The text with every CR LF, then every remaining CR, turned into a line feed. */
export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
}

/**
 * A paste into a clip: the pasted lines with the clip's alignment blanks before every line after
 * the first, so they all stay in the clip, put in place of the selection.
 */
export function pasteIntoClip(
  text: string,
  start: number,
  end: number,
  pasted: string,
  keywords: readonly string[],
  prefixOf: PrefixOf,
): EditResult {
  const clip = clipAtCaret(text, start, keywords) ?? undefined;
  const range = insertionRange(text, start, end, clip);
  const lines = normalizeLineEnds(pasted).split('\n');
  const inserted = clip === undefined ? lines.join('\n') : lines.join('\n' + prefixOf(clip));
  return replaceRange(text, range, inserted);
}

/**
 * Enter on a continuation line of a clip that holds nothing but blanks: the blanks go and the
 * caret stays at the start of the now empty line, which ends the clip, as Enter on an empty item
 * ends a list. None when the caret is not on such a line (or a stretch is selected).
 */
export function leaveEmptyContinuation(
  text: string,
  start: number,
  end: number,
  keywords: readonly string[],
): EditResult | null {
  if (start !== end) return null;
  const clip = clipAtCaret(text, start, keywords);
  if (clip === null) return null;
  const lineStart = text.lastIndexOf('\n', start - 1) + 1;
  if (lineStart <= clip.tokenStart) return null;
  const lineFeed = text.indexOf('\n', start);
  const lineEnd = lineFeed === -1 ? text.length : lineFeed;
  if (lineEnd > clip.contentEnd || lineEnd === lineStart) return null;
  for (let at = lineStart; at < lineEnd; at++) if (!isBlankChar(text[at])) return null;
  return { text: text.slice(0, lineStart) + text.slice(lineEnd), caret: lineStart };
}
