/**
 * The pacing of the saves to local storage, when the page runs without the host. A save writes
 * the whole journal as one JSON text, so its cost grows with the journal: a few hundred bytes
 * cost nothing, but a journal of many years costs hundreds of milliseconds a save, and saving
 * after every key would then freeze typing. So a change is saved at once while the journal is
 * small or saving is cheap; once a save of a large journal took longer than
 * `SAVE_AT_ONCE_LIMIT_MS`, changes are saved when typing pauses, and at the latest a while after
 * the first change that is not saved yet. The page saves what is
 * pending when it is hidden or goes away (`flush`), so a closed tab or a reload loses nothing.
 */
import { WRITE_DELAY_MS } from './writeGate';

/**
 * A save of a large journal that took longer than this (in milliseconds) makes the next changes
 * wait for a pause.
 */
export const SAVE_AT_ONCE_LIMIT_MS = 4;

/**
 * A journal whose saved text is shorter than this (in characters) is always saved at once, so
 * a small journal is in storage after every change whatever a single save happened to cost.
 */
export const SAVE_AT_ONCE_LENGTH = 64 * 1024;

/** Quiet time after the last change before a waiting change is saved, in milliseconds. */
export const SAVE_PAUSE_MS = WRITE_DELAY_MS;

/**
 * The longest a change waits while typing goes on, in milliseconds; a save that costs more than
 * a tenth of this waits ten times its own cost, so saving never takes more than a tenth of the
 * time.
 */
export const SAVE_LONGEST_WAIT_MS = 2000;

/** The clock and timers the writer runs on; the page's own when not given. */
export interface StorageWriterClock {
  readonly now: () => number;
  readonly setTimeout: (run: () => void, ms: number) => unknown;
  readonly clearTimeout: (timer: unknown) => void;
}

/** The saves of one store. */
export interface StorageWriter {
  /** The journal changed: it is saved now, or when saving fits (see above). */
  readonly changed: () => void;
  /** Saves a change that is waiting, now. */
  readonly flush: () => void;
  /** Whether a change waits to be saved. */
  readonly isWaiting: () => boolean;
}

const pageClock: StorageWriterClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

/**
 * Makes the writer that runs `save` when a change should reach local storage. `save` writes the
 * whole journal, never throws, and answers the length of the text it saved.
 */
export function createStorageWriter(
  save: () => number,
  clock: StorageWriterClock = pageClock,
): StorageWriter {
  let lastCost = 0;
  let lastLength = 0;
  let firstWaiting: number | null = null;
  let timer: unknown = null;

  function saveNow(): void {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
    firstWaiting = null;
    const start = clock.now();
    lastLength = save();
    lastCost = clock.now() - start;
  }

  function changed(): void {
    const cheap = lastLength < SAVE_AT_ONCE_LENGTH || lastCost <= SAVE_AT_ONCE_LIMIT_MS;
    if (firstWaiting === null && cheap) {
      saveNow();
      return;
    }
    const now = clock.now();
    firstWaiting ??= now;
    const latest = firstWaiting + Math.max(SAVE_LONGEST_WAIT_MS, 10 * lastCost);
    if (timer !== null) clock.clearTimeout(timer);
    timer = clock.setTimeout(saveNow, Math.max(0, Math.min(SAVE_PAUSE_MS, latest - now)));
  }

  return {
    changed,
    flush() {
      if (firstWaiting !== null) saveNow();
    },
    isWaiting: () => firstWaiting !== null,
  };
}
