import { closeRequestHasMark, closeRequestWaitsForQuiet, type InputMarkWatch } from './inputMark';
import { CLOSE_FLUSH_LIMIT_MS, closeAfterFlush, quitFlush, type FlushingStore } from './quitFlush';

/** Whether a user-agent text names Windows, whose scroll bars the theme draws itself. */
export function isWindowsAgent(userAgent: string): boolean {
  return /\bWindows\b/.test(userAgent);
}

/**
 * Keeps the journal written when the page goes out of sight or away: a hidden page writes what is
 * pending (without filing), a page being unloaded files every open clip and writes.
 */
export function saveWhenPageGoes(store: FlushingStore): void {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') void store.flushPersist();
  });
  window.addEventListener('pagehide', () => {
    void quitFlush(store);
  });
}

/** The host's window operations the close handling uses. */
export interface ClosingWindow {
  /** The listener receives the request's detail from the host. */
  onCloseRequested(listener: (detail?: unknown) => void): void;
  destroyWindow(): Promise<void>;
}

/**
 * Takes over the window's close request: the request is cancelled by the host, the keys typed
 * before it are awaited (when the host sent its input mark behind them, or asked for a quiet time
 * because it cannot mark them; for a bounded time), the
 * journal is saved for at most the close limit, then the window is destroyed. `rescue`, when
 * given, keeps what the saving could not write before the window goes (see `closeAfterFlush`).
 */
export function saveOnCloseRequest(
  store: FlushingStore,
  host: ClosingWindow,
  rescue?: () => Promise<unknown>,
  input?: InputMarkWatch,
): void {
  let closing = false;
  host.onCloseRequested((detail) => {
    if (closing) return;
    closing = true;
    const typed =
      input !== undefined && (closeRequestHasMark(detail) || closeRequestWaitsForQuiet(detail));
    void (typed ? input.arrived() : Promise.resolve(true)).then(() =>
      closeAfterFlush(
        () => quitFlush(store),
        () => host.destroyWindow(),
        CLOSE_FLUSH_LIMIT_MS,
        rescue,
      ),
    );
  });
}
