/** How long a close request waits for the journal to be written before the window goes. */
export const CLOSE_FLUSH_LIMIT_MS = 1500;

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
 */
export async function closeAfterFlush(
  flush: () => Promise<unknown>,
  destroy: () => Promise<void>,
  limitMs: number = CLOSE_FLUSH_LIMIT_MS,
): Promise<void> {
  let settled: Promise<unknown>;
  try {
    settled = flush().catch(() => undefined);
  } catch {
    settled = Promise.resolve();
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, limitMs);
  });
  await Promise.race([settled, limit]);
  clearTimeout(timer);
  await destroy();
}
