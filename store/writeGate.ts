/**
 * The write gate: the one place that decides whether the store may write to the journal folder
 * now, and when the next automatic write happens. It also carries the write generation, which
 * every write in flight checks after each step: once the generation moved on, the write stops
 * and changes nothing.
 */
import { samePath } from './folder';

/** Quiet time between the last change and the write, in milliseconds. */
export const WRITE_DELAY_MS = 300;

/**
 * Why writes are held back for a folder: the start-up load could not read it ('unread'), so
 * files there must not be replaced by what is typed meanwhile; another copy of the program
 * holds it ('in use'); or it was removed or renamed while the program ran ('gone'), and making
 * it again is the user's to say.
 */
export type HoldReason = 'unread' | 'in use' | 'gone';

/**
 * Whether writes may happen now. 'open': a change is written after the write delay. 'paused': a
 * folder switch is under way; automatic writes wait, and only a forced flush writes. 'held':
 * nothing at all goes into `folder`, which is the journal folder, for `reason`.
 */
export type WriteGateState =
  | { readonly kind: 'open' }
  | { readonly kind: 'paused' }
  | { readonly kind: 'held'; readonly folder: string; readonly reason: HoldReason };

const OPEN: WriteGateState = { kind: 'open' };
const PAUSED: WriteGateState = { kind: 'paused' };

/** The gate of one store. */
export interface WriteGate {
  /** The gate for the current journal folder; a hold wins over a pause. */
  readonly state: () => WriteGateState;
  /** Whether an automatic write may be started now. */
  readonly isOpen: () => boolean;
  /** Whether a folder switch is under way. */
  readonly isPaused: () => boolean;
  /** Whether writes are held back for the current journal folder. */
  readonly isHeld: () => boolean;
  /** The generation writes started now belong to. */
  readonly generation: () => number;
  /** Abandons every write in flight or waiting: the generation moves on and the delay stops. */
  readonly discard: () => void;
  /** Starts the write delay again when the gate is open; does nothing otherwise. */
  readonly schedule: () => void;
  /** Stops the write delay, if it runs. */
  readonly cancelDelay: () => void;
  /** Whether the write delay runs: a change waits to be written. */
  readonly isDelayRunning: () => boolean;
  /** Pauses automatic writes and abandons those in flight. */
  readonly pause: () => void;
  /** Ends the pause; nothing is started here. */
  readonly resume: () => void;
  /** Holds every write back from `folder`; a delay running for it stops. */
  readonly hold: (folder: string, reason: HoldReason) => void;
  /** Ends the hold; nothing is started here. */
  readonly release: () => void;
}

/**
 * Makes the gate of a store whose journal folder is `folder()`. When the write delay runs out,
 * `write` is called to start a write.
 */
export function createWriteGate(folder: () => string | null, write: () => void): WriteGate {
  let paused = false;
  let held: { readonly folder: string; readonly reason: HoldReason } | null = null;
  let generation = 0;
  let delay: ReturnType<typeof setTimeout> | null = null;

  const isHeld = (): boolean => {
    const current = folder();
    return held !== null && current !== null && samePath(current, held.folder);
  };
  const cancelDelay = (): void => {
    if (delay !== null) {
      clearTimeout(delay);
      delay = null;
    }
  };
  const isOpen = (): boolean => !paused && !isHeld();

  return {
    state() {
      if (held !== null && isHeld()) return { kind: 'held', ...held };
      return paused ? PAUSED : OPEN;
    },
    isOpen,
    isPaused: () => paused,
    isHeld,
    generation: () => generation,
    discard() {
      generation += 1;
      cancelDelay();
    },
    schedule() {
      if (!isOpen()) return;
      cancelDelay();
      delay = setTimeout(() => {
        delay = null;
        write();
      }, WRITE_DELAY_MS);
    },
    cancelDelay,
    isDelayRunning: () => delay !== null,
    pause() {
      paused = true;
      generation += 1;
      cancelDelay();
    },
    resume() {
      paused = false;
    },
    hold(to, reason) {
      held = { folder: to, reason };
      if (isHeld()) cancelDelay();
    },
    release() {
      held = null;
    },
  };
}
