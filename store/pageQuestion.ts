/**
 * The page's own yes-or-no question, for when the host and its native question dialog are
 * absent. Operations ask through `askOnPage`; the shell draws the question that is waiting and
 * answers it. One question waits at a time: a question asked while another waits answers false.
 */

/** A question waiting for the user. */
export interface PageQuestion {
  readonly message: string;
  /** The label of the button that answers yes; the other one reads "Cancel". */
  readonly accept: string;
  /** Gives the user's answer; only the first call counts. */
  readonly answer: (yes: boolean) => void;
}

let waiting: PageQuestion | null = null;
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of [...listeners]) listener();
}

/** Asks the user; settles with true when they chose `accept`, false otherwise. */
export function askOnPage(message: string, accept: string): Promise<boolean> {
  if (waiting !== null) return Promise.resolve(false);
  return new Promise((resolve) => {
    const question: PageQuestion = {
      message,
      accept,
      answer(yes) {
        if (waiting !== question) return;
        waiting = null;
        changed();
        resolve(yes);
      },
    };
    waiting = question;
    changed();
  });
}

/** The question waiting for an answer, or null. */
export function waitingQuestion(): PageQuestion | null {
  return waiting;
}

/** Calls the listener whenever a question comes or goes; returns the function that stops it. */
export function subscribeQuestions(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
