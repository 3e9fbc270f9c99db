/** The local storage key that remembers whether notebooks hide their log dates. */
export const HIDE_LOG_DATES_KEY = 'dovrel.hide-notebook-log-dates';

/** The page's local storage, or null where the page has none or may not use it. */
function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/**
 * Whether notebooks hide their log dates, as last chosen: "1" means hidden; anything else, no
 * entry, or no local storage means shown.
 */
export function readHideLogDates(storage: Storage | null = pageStorage()): boolean {
  try {
    return storage?.getItem(HIDE_LOG_DATES_KEY) === '1';
  } catch {
    return false;
  }
}

/**
 * Remembers the choice: hiding stores "1", showing removes the entry. Without local storage, or
 * when it refuses, the choice lasts only while the page runs.
 */
export function storeHideLogDates(hide: boolean, storage: Storage | null = pageStorage()): void {
  try {
    if (hide) storage?.setItem(HIDE_LOG_DATES_KEY, '1');
    else storage?.removeItem(HIDE_LOG_DATES_KEY);
  } catch {
    // A full or refused storage keeps the choice for this run only.
  }
}
