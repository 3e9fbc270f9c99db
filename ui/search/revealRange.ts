import { measureCaret } from '../editor/measure';

/** A stretch of a writing surface's text, by UTF-16 offsets. */
export interface TextRange {
  readonly start: number;
  readonly end: number;
}

/**
 * Selects a stretch of a writing surface's text and scrolls it into view, a third of the way
 * down when it lay outside, as opening a search hit does. The surface takes the focus.
 */
export function revealRange(surface: HTMLTextAreaElement, range: TextRange): void {
  const length = surface.value.length;
  const start = Math.min(range.start, length);
  const end = Math.min(Math.max(range.end, start), length);
  surface.focus({ preventScroll: true });
  surface.setSelectionRange(start, end);
  scrollOffsetIntoView(surface, start);
}

/**
 * Scrolls a writing surface so that the line holding the offset is in view, a third of the way
 * down when it lay outside; the focus and the selection stay where they are.
 */
export function scrollOffsetIntoView(surface: HTMLTextAreaElement, offset: number): void {
  const box = measureCaret(surface, Math.min(offset, surface.value.length));
  const top = box.top - surface.getBoundingClientRect().top;
  if (top < 0 || top + box.height > surface.clientHeight) {
    surface.scrollTop = Math.max(0, surface.scrollTop + top - surface.clientHeight / 3);
  }
}
