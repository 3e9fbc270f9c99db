/** Characters compared at once while the texts agree. */
const BLOCK = 256;

/** How two texts differ: the lengths of their longest common start and of their common end. */
export interface TextChange {
  /** Characters equal at the start of both texts. */
  readonly prefix: number;
  /** Characters equal at the end of both texts, never overlapping the common start. */
  readonly suffix: number;
}

/**
 * The stretch a change touched, as the common start and common end the old and new text share
 * around it. Everything from `prefix` to `length − suffix` of each text is the changed part.
 */
export function textChange(oldText: string, newText: string): TextChange {
  const limit = Math.min(oldText.length, newText.length);
  // Whole blocks are compared by the engine's own string comparison, which is far faster than
  // a loop over characters; only the block where the texts part is walked character by character.
  let prefix = 0;
  while (
    prefix + BLOCK <= limit &&
    oldText.slice(prefix, prefix + BLOCK) === newText.slice(prefix, prefix + BLOCK)
  ) {
    prefix += BLOCK;
  }
  while (prefix < limit && oldText.charCodeAt(prefix) === newText.charCodeAt(prefix)) prefix++;
  const room = limit - prefix;
  const oldEnd = oldText.length;
  const newEnd = newText.length;
  let suffix = 0;
  while (
    suffix + BLOCK <= room &&
    oldText.slice(oldEnd - suffix - BLOCK, oldEnd - suffix) ===
      newText.slice(newEnd - suffix - BLOCK, newEnd - suffix)
  ) {
    suffix += BLOCK;
  }
  while (
    suffix < room &&
    oldText.charCodeAt(oldEnd - suffix - 1) === newText.charCodeAt(newEnd - suffix - 1)
  ) {
    suffix++;
  }
  return { prefix, suffix };
}

/** The index of the first element whose key is at least the given value, in a sorted list. */
export function lowerBound<T>(list: readonly T[], value: number, key: (item: T) => number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (key(list[mid]!) < value) low = mid + 1;
    else high = mid;
  }
  return low;
}
