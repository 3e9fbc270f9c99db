/**
 * The keyboard's way round the narrow drawer. While the drawer lies over the page, Tab and
 * Shift+Tab go round its toggle and what can take the focus inside it, so the focus never
 * disappears under the drawer into the page it covers; Escape (handled by the shell) leaves.
 */

/** What can take the focus by Tab: controls, links, summaries and elements given a tab stop. */
const TAB_STOPS =
  'a[href], button, input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';

/**
 * The elements Tab goes round while the drawer is open, in order: the toggle, then the drawer's
 * tab stops as the document orders them, leaving out what is disabled, hidden or inert.
 */
export function drawerTabStops(toggle: HTMLElement | null, drawer: HTMLElement): HTMLElement[] {
  const inside = Array.from(drawer.querySelectorAll<HTMLElement>(TAB_STOPS)).filter(
    (element) =>
      !(element as HTMLButtonElement).disabled &&
      element.closest('[inert]') === null &&
      element.getClientRects().length > 0,
  );
  return toggle === null ? inside : [toggle, ...inside];
}

/**
 * The element Tab (or Shift+Tab, `backwards`) moves the focus to from `focused`: the next stop
 * round the ring, or its first (last) stop when the focus is elsewhere. Null when there is none.
 */
export function nextTabStop(
  stops: readonly HTMLElement[],
  focused: Element | null,
  backwards: boolean,
): HTMLElement | null {
  if (stops.length === 0) return null;
  const at = focused === null ? -1 : stops.indexOf(focused as HTMLElement);
  if (at === -1) return backwards ? stops[stops.length - 1]! : stops[0]!;
  const step = backwards ? -1 : 1;
  return stops[(at + step + stops.length) % stops.length]!;
}
