import type { Clip } from '../../model/clips';

/** Rendered width of a text in the writing surface's font, in pixels. */
export type MeasureWidth = (text: string) => number;

/** The most spaces the doubling search tries before it settles. */
const MAX_SPACES = 256;

/**
 * The stretch of a clip's first line that its content is lined up after: from the start of the
 * line (just after the previous line feed, or the start of the text) up to `contentStart`, that
 * is the indentation, the slash and keyword, and the blanks after them.
 */
export function alignmentPrefixText(text: string, clip: Clip): string {
  const lineStart = text.lastIndexOf('\n', clip.tokenStart - 1) + 1;
  return text.slice(lineStart, clip.contentStart);
}

/**
 * The run of spaces that puts a new line's first character under the first character of the
 * clip's content: the most spaces whose rendered width does not exceed the width of the prefix
 * text, and at least one. Without a way to measure, one space per character of the prefix text.
 */
export function alignmentSpaces(prefixText: string, measure: MeasureWidth | null): string {
  if (measure === null) return ' '.repeat(Math.max(1, prefixText.length));
  if (prefixText === '') return ' ';
  const target = measure(prefixText);
  const spaceWidth = measure(' ');
  if (!(target > 0) || !(spaceWidth > 0)) return ' ';
  const widthOf = (count: number): number => measure(' '.repeat(count));
  let low = 1;
  let high = Math.max(4, 4 * prefixText.length);
  // Doubling goes on while `high` spaces still fit: with widths rounded to whole pixels, a run
  // exactly as wide as the prefix may have a longer one of the same width after it.
  while (widthOf(high) <= target && high < MAX_SPACES) high *= 2;
  while (low < high) {
    const mid = Math.ceil((low + high + 1) / 2);
    if (widthOf(mid) <= target) low = mid;
    else high = mid - 1;
  }
  return ' '.repeat(Math.max(1, low));
}
