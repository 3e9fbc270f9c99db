/** How long a close request waits for the journal to be written before the window goes. */
export const CLOSE_FLUSH_LIMIT_MS = 1500;

/** How long a close waits, after the saving, for the words to be kept elsewhere. */
export const CLOSE_RESCUE_LIMIT_MS = 1000;

/** What the last-chance saving needs from the store. */
export interface FlushingStore {
  saveAllOpenClips(): boolean;
  flushPersist(force?: boolean): Promise<boolean>;
}

/**
 * The last-chance saving when the program goes away: every clip still open on any day is filed,
 * then everything pending is written. Completes with true when the journal is saved.
 */
export async function quitFlush(store: FlushingStore): Promise<boolean> {
  store.saveAllOpenClips();
  return store.flushPersist();
}

/**
 * Answers a window close request: starts the saving, waits until it has finished or failed or
 * the limit has passed, whichever comes first, then destroys the window. A saving that throws,
 * fails or hangs never keeps the window open.
 *
 * When the saving ended within the limit, `rescue` runs before the window goes, for at most its
 * own limit: the last chance to keep words the saving could not write (it decides itself whether
 * anything is left to keep). After a saving that hangs it does not run: the host is still busy
 * with that write, and anything asked of it would wait behind it.
 */
export async function closeAfterFlush(
  flush: () => Promise<unknown>,
  destroy: () => Promise<void>,
  limitMs: number = CLOSE_FLUSH_LIMIT_MS,
  rescue?: () => Promise<unknown>,
  rescueLimitMs: number = CLOSE_RESCUE_LIMIT_MS,
): Promise<void> {
  const settledInTime = await settleWithin(flush, limitMs);
  if (settledInTime && rescue !== undefined) await settleWithin(rescue, rescueLimitMs);
  await destroy();
}

/** Runs the step and waits for it at most the limit; true when it ended in time, however. */
async function settleWithin(step: () => Promise<unknown>, limitMs: number): Promise<boolean> {
  let settled: Promise<boolean>;
  try {
    settled = step().then(
      () => true,
      () => true,
    );
  } catch {
    return true;
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), limitMs);
  });
  const inTime = await Promise.race([settled, limit]);
  clearTimeout(timer);
  return inTime;
}
