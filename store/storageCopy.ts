/**
 * Copies kept in local storage: a text put under a key of its own that nothing else writes, so
 * the entry it came from may be written over.
 */

/**
 * Stores the text under the prefix and the UTC date and time, with "-2", "-3", … after it when
 * that key is taken; answers the key when the text is there afterwards, else null.
 */
export function keepUnderNewKey(
  storage: Pick<Storage, 'getItem' | 'setItem'>,
  prefix: string,
  text: string,
  now: Date,
): string | null {
  try {
    const base = `${prefix}${now.toISOString().slice(0, 19)}`;
    let key = base;
    for (let n = 2; storage.getItem(key) !== null; n += 1) key = `${base}-${n}`;
    storage.setItem(key, text);
    return storage.getItem(key) === text ? key : null;
  } catch {
    return null;
  }
}
