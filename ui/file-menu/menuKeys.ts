import type { SlashTrigger } from '../../model/clips';

/** The active menu item: an index, valid only for the trigger key it was chosen under. */
export interface ActiveItem {
  readonly key: string;
  readonly index: number;
}

/** No item chosen yet: the first item of any trigger is active. */
export const NO_ACTIVE_ITEM: ActiveItem = { key: '', index: 0 };

/** The key of a trigger: its slash position and query joined by ":". */
export function triggerKey(trigger: SlashTrigger): string {
  return `${trigger.slashIndex}:${trigger.query}`;
}

/**
 * The index of the active item for a trigger: the stored index while it was chosen under this
 * very trigger, else 0, so that every letter typed or deleted makes the first item active again.
 */
export function activeIndexFor(active: ActiveItem, trigger: SlashTrigger): number {
  return active.key === triggerKey(trigger) ? active.index : 0;
}

/** What a key does to the open menu. */
export type MenuKeyEffect =
  | { readonly kind: 'escape' }
  | { readonly kind: 'move'; readonly index: number }
  | { readonly kind: 'pick'; readonly index: number };

/**
 * The menu's answer to a key while a trigger exists, or null when the key takes its ordinary
 * effect. Escape always closes the menu by removing the slash and query; the arrows move the
 * active item round the list and Enter or Tab pick it, but only while the list has items.
 */
export function menuKeyEffect(
  key: string,
  itemCount: number,
  active: number,
): MenuKeyEffect | null {
  if (key === 'Escape') return { kind: 'escape' };
  if (itemCount === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return { kind: 'move', index: (active + 1) % itemCount };
    case 'ArrowUp':
      return { kind: 'move', index: (active - 1 + itemCount) % itemCount };
    case 'Enter':
    case 'Tab':
      return { kind: 'pick', index: Math.min(active, itemCount - 1) };
    default:
      return null;
  }
}
