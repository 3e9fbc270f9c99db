/**
 * Writing sessions, by file: what decides that a day's or notebook's history reads as its writing
 * sessions rather than its keystrokes. A session of a file starts with its first write after a
 * pause of `PAUSE_MS`, after the page left the file (`endAll`), or `SESSION_MS` after the
 * session's start while typing goes on; the version a session replaces is the one kept.
 */

/** A pause in writing this long ends a session. */
export const PAUSE_MS = 2 * 60 * 1000;

/** While typing goes on, a new session starts this long after the last one began. */
export const SESSION_MS = 10 * 60 * 1000;

/** The sessions of every file the page writes. */
export interface WritingSessions {
  /** Records a write of the file at `now`; true when it starts a new session. */
  readonly wrote: (path: string, now: number) => boolean;
  /** Ends every session: the page left the day or notebook, or the window was hidden. */
  readonly endAll: () => void;
  /** Ends the session of one file: its text came from elsewhere. */
  readonly forget: (path: string) => void;
}

/** Makes the sessions of a store, none started yet. */
export function createWritingSessions(): WritingSessions {
  const lastWrite = new Map<string, number>();
  const started = new Map<string, number>();
  return {
    wrote(path, now) {
      const last = lastWrite.get(path);
      const start = started.get(path);
      lastWrite.set(path, now);
      const starts =
        last === undefined ||
        start === undefined ||
        now - last >= PAUSE_MS ||
        now - start >= SESSION_MS;
      if (starts) started.set(path, now);
      return starts;
    },
    forget(path) {
      lastWrite.delete(path);
      started.delete(path);
    },
    endAll() {
      lastWrite.clear();
      started.clear();
    },
  };
}
