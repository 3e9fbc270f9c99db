import { layerCharBox } from './measure';

/** How many lines the caret's line keeps clear of the surface's bottom edge. */
export const CARET_CLEAR_LINES = 3;

/**
 * Scrolls the surface so that the caret's line stays a few lines clear of its bottom edge,
 * where the fade and the messages under the page would cover it. The caret is found in the
 * layer, which draws every character where the surface has it; when the layer does not show
 * it (an empty text), nothing moves.
 */
export function keepCaretClear(
  face: HTMLTextAreaElement,
  highlight: Element | null,
  blockStarts: readonly number[],
): void {
  const caret = face.selectionEnd;
  const length = face.textLength;
  if (length === 0) return;
  const style = getComputedStyle(face);
  const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.7 || 24;
  // The caret's own character, or the one before it at the end of the text; after a closing
  // line feed the caret stands one line lower.
  const index = caret < length ? caret : length - 1;
  const box = layerCharBox(highlight, blockStarts, index);
  if (box === null) return;
  const below = caret >= length && endsWithLineFeed(highlight, blockStarts, length) ? line : 0;
  const bottom = box.top + Math.max(box.height, line) + below;
  const limit = face.getBoundingClientRect().bottom - CARET_CLEAR_LINES * line;
  if (bottom > limit) face.scrollTop += Math.ceil(bottom - limit);
}

/** Whether the text the layer draws ends with a line feed (the layer adds one more of its own). */
function endsWithLineFeed(
  highlight: Element | null,
  blockStarts: readonly number[],
  length: number,
): boolean {
  const last = highlight?.children[blockStarts.length - 1]?.textContent ?? '';
  const offset = length - (blockStarts.at(-1) ?? 0);
  return last[offset - 1] === '\n';
}
