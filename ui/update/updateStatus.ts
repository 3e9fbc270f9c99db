/**
 * What the update flow is doing, as one immutable value, and the four failure texts it can show.
 */

/** Which operation a failure's "Try again" runs. */
export type UpdateRetry = 'check' | 'install';

/** The update flow's status. */
export type UpdateStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'checking' }
  | {
      readonly kind: 'downloading';
      readonly version: string;
      /** Bytes received so far. */
      readonly received: number;
      /** The download's length in bytes, or null while it is not reported. */
      readonly total: number | null;
    }
  | { readonly kind: 'ready'; readonly version: string }
  | { readonly kind: 'restarting'; readonly version: string }
  | { readonly kind: 'current' }
  | { readonly kind: 'error'; readonly message: string; readonly retry: UpdateRetry };

export const CHECK_FAILED = 'Could not check for updates.';
export const DOWNLOAD_FAILED = 'Could not download the update.';
export const JOURNAL_NOT_SAVED = 'Could not save the journal. Update was not installed.';
export const INSTALL_FAILED = 'Could not install the update.';

/** The status before anything has happened. */
export const IDLE: UpdateStatus = { kind: 'idle' };
