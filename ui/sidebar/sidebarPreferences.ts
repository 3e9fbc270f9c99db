/**
 * What the sidebar remembers from one start to the next, in the page's local storage: whether
 * it was open, and which groups of the day tree were open (years by their number, months by
 * their year and month).
 */

/** The key that remembers whether the sidebar was open: "1" open, "0" closed. */
export const SIDEBAR_OPEN_KEY = 'dovrel.sidebar-open';

/** The key that remembers the open groups of the day tree, as a JSON list of their keys. */
export const OPEN_DAY_GROUPS_KEY = 'dovrel.open-day-groups';

/** The page's local storage, or null where the page has none or may not use it. */
function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Whether the sidebar was left open, closed, or null when nothing was remembered. */
export function readSidebarOpen(storage: Storage | null = pageStorage()): boolean | null {
  try {
    const value = storage?.getItem(SIDEBAR_OPEN_KEY);
    return value === '1' ? true : value === '0' ? false : null;
  } catch {
    return null;
  }
}

/** Remembers whether the sidebar is open; a full or refused storage forgets it. */
export function storeSidebarOpen(open: boolean, storage: Storage | null = pageStorage()): void {
  try {
    storage?.setItem(SIDEBAR_OPEN_KEY, open ? '1' : '0');
  } catch {
    // Kept for this run only.
  }
}

/** The keys of the day tree's groups left open; none when nothing readable was remembered. */
export function readOpenDayGroups(storage: Storage | null = pageStorage()): Set<string> {
  try {
    const value: unknown = JSON.parse(storage?.getItem(OPEN_DAY_GROUPS_KEY) ?? '[]');
    return new Set(Array.isArray(value) ? value.filter((k) => typeof k === 'string') : []);
  } catch {
    return new Set();
  }
}

/** Remembers that a group of the day tree is open or closed. */
export function storeDayGroupOpen(
  key: string,
  open: boolean,
  storage: Storage | null = pageStorage(),
): void {
  const groups = readOpenDayGroups(storage);
  if (open) groups.add(key);
  else groups.delete(key);
  try {
    storage?.setItem(OPEN_DAY_GROUPS_KEY, JSON.stringify([...groups].sort()));
  } catch {
    // Kept for this run only.
  }
}
