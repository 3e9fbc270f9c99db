/**
 * How long a close waits for the keys typed before it to reach the page: while keys keep coming,
 * until none has come for the quiet time, and never longer than the limit in all. A page that
 * handles each key slowly thus still gets every one, and a mark that never comes costs little.
 */
export const INPUT_MARK_QUIET_MS = 1000;
export const INPUT_MARK_LIMIT_MS = 4000;

/** A key event as far as telling the input mark apart goes. */
export interface KeyLike {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

/**
 * Whether a key event is the host's input mark: F24 with Ctrl, Alt and Shift held, a key no
 * keyboard in use types. The host puts it behind the keys the window received before a close
 * request; keys reach the page in order, so once the mark is here, all of them are.
 */
export function isInputMark(event: KeyLike): boolean {
  return event.key === 'F24' && event.ctrlKey && event.altKey && event.shiftKey;
}

/** Whether a close request's detail says the host sent an input mark behind the typed keys. */
export function closeRequestHasMark(detail: unknown): boolean {
  return (
    typeof detail === 'object' &&
    detail !== null &&
    (detail as { inputMark?: unknown }).inputMark === true
  );
}

/**
 * Whether a close request's detail asks the page to wait for the keys typed before it without a
 * mark: a host that cannot put a mark behind them (WebView2 offers none) says so, and the page
 * then waits while keys keep coming, until none has come for the quiet time (never longer than
 * the limit in all), as it does when a mark it waits for never comes.
 */
export function closeRequestWaitsForQuiet(detail: unknown): boolean {
  return (
    typeof detail === 'object' &&
    detail !== null &&
    (detail as { waitForQuiet?: unknown }).waitForQuiet === true
  );
}

/** The input marks the page has seen, and a way to wait for the next one. */
export interface InputMarkWatch {
  /**
   * Completes with true once a mark has arrived (also one that came before the call), or with
   * false when none came: no key for the quiet time, or the limit passed.
   */
  arrived(quietMs?: number, limitMs?: number): Promise<boolean>;
}

/**
 * Watches the page's key events for the input mark, before any other listener sees them; the mark
 * itself goes no further. A mark may come before the close request that announces it (the page
 * was idle), so one seen is remembered. Every other key or input counts as keys still coming.
 */
export function watchInputMark(target: EventTarget): InputMarkWatch {
  let seen = false;
  let lastActivity = 0;
  const waiting: (() => void)[] = [];
  const onKey = (event: Event): void => {
    lastActivity = performance.now();
    if (event.type !== 'keydown' || !isInputMark(event as KeyboardEvent)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    seen = true;
    for (const wake of waiting.splice(0)) wake();
  };
  target.addEventListener('keydown', onKey, { capture: true });
  target.addEventListener('input', onKey, { capture: true });
  return {
    arrived(quietMs = INPUT_MARK_QUIET_MS, limitMs = INPUT_MARK_LIMIT_MS) {
      if (seen) return Promise.resolve(true);
      const started = performance.now();
      lastActivity = started;
      return new Promise<boolean>((resolve) => {
        let timer: ReturnType<typeof setTimeout> | undefined;
        const check = (): void => {
          const left = Math.min(lastActivity + quietMs, started + limitMs) - performance.now();
          if (left <= 0) resolve(false);
          else timer = setTimeout(check, left);
        };
        waiting.push(() => {
          clearTimeout(timer);
          // Once the mark's own event has finished, so what the last key started has run.
          setTimeout(() => resolve(true), 0);
        });
        check();
      });
    },
  };
}
