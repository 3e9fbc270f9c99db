/**
 * Single-slot memories of the model: each keeps the last value of one computation that the next
 * call is likely to ask again (typing asks the same questions of nearly the same journal on every
 * key). A memory only saves work; forgetting it never changes an answer. Tests forget them all
 * with `forgetMemos`, so that no test depends on what an earlier one left.
 */

/** One remembered value, or null. */
export interface Memo<T> {
  readonly get: () => T | null;
  readonly set: (value: T | null) => void;
}

const memos: Memo<unknown>[] = [];

/** A new memory that holds one value at a time. */
export function singleSlot<T>(): Memo<T> {
  let value: T | null = null;
  const memo: Memo<T> = {
    get: () => value,
    set: (next) => {
      value = next;
    },
  };
  memos.push(memo as Memo<unknown>);
  return memo;
}

/** Forgets what every memory of the model holds. */
export function forgetMemos(): void {
  for (const memo of memos) memo.set(null);
}
