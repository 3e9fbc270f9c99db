/** The window width at and below which the sidebar is a drawer over the page. */
export const NARROW_QUERY = '(max-width: 900px)';

/** Whether the window is narrow right now; false where media queries are unavailable. */
export function isNarrowViewport(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(NARROW_QUERY).matches;
}
