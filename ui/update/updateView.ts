/**
 * How each update status looks in the banner above the main view and in the sidebar's rail.
 */
import { CHECK_FAILED, type UpdateRetry, type UpdateStatus } from './updateStatus';

/** One status as a view shows it: a label, the action its button runs, and a detail line. */
export interface UpdateView {
  readonly label: string;
  /** The operation the button runs; null when the label is shown as a plain line. */
  readonly action: UpdateRetry | null;
  /** Whether this is the primary, lamp-coloured state. */
  readonly primary: boolean;
  readonly detail: string | null;
  /**
   * Whether the detail is a quiet line that can be put away until the next check: a check that
   * failed (offline, most likely) is no news that needs an answer.
   */
  readonly quiet?: boolean;
}

/**
 * The whole-number percent of a download, or null while its length is unknown (absent or not
 * above 0). Halves round up and the result never exceeds 100, even when more bytes arrive than
 * announced.
 */
export function downloadPercent(received: number, total: number | null): number | null {
  if (total === null || !(total > 0)) return null;
  // (200r + t) / 2t is r/t*100 + 1/2, computed without the rounding error of r/t*100.
  return Math.min(100, Math.floor((200 * received + total) / (2 * total)));
}

/** The label of a running download: "Downloading Update…", with its percent when known. */
export function downloadLabel(received: number, total: number | null): string {
  const percent = downloadPercent(received, total);
  return percent === null ? 'Downloading Update…' : `Downloading Update… ${percent}%`;
}

/**
 * The view of a status in the sidebar's rail, which is always shown and offers "Check for
 * Updates" whenever nothing is under way.
 */
export function railView(status: UpdateStatus): UpdateView {
  switch (status.kind) {
    case 'idle':
      return { label: 'Check for Updates', action: 'check', primary: false, detail: null };
    case 'checking':
      return { label: 'Checking for Updates…', action: null, primary: false, detail: null };
    case 'current':
      return {
        label: 'Check for Updates',
        action: 'check',
        primary: false,
        detail: 'No updates available.',
      };
    case 'downloading':
      return {
        label: downloadLabel(status.received, status.total),
        action: null,
        primary: false,
        detail: `Version ${status.version}`,
      };
    case 'ready':
      return {
        label: 'Restart to Update',
        action: 'install',
        primary: true,
        detail: `Version ${status.version} is ready.`,
      };
    case 'restarting':
      return {
        label: 'Updating…',
        action: null,
        primary: true,
        detail: `Installing version ${status.version}.`,
      };
    case 'error':
      if (status.message === CHECK_FAILED) {
        return {
          label: 'Check for Updates',
          action: 'check',
          primary: false,
          detail: CHECK_FAILED,
          quiet: true,
        };
      }
      return { label: 'Try again', action: status.retry, primary: false, detail: status.message };
  }
}

/**
 * The view of a status in the banner above the main view, or null when the banner is not shown:
 * it appears only while an update is on its way, waiting or failing. A failed check is not one:
 * it shows in the rail alone, and the page column stays as it was.
 */
export function bannerView(status: UpdateStatus): UpdateView | null {
  switch (status.kind) {
    case 'idle':
    case 'checking':
    case 'current':
      return null;
    case 'error':
      return status.message === CHECK_FAILED ? null : railView(status);
    default:
      return railView(status);
  }
}
