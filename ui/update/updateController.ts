/**
 * The update flow's logic: checking for a newer version, downloading it at once with progress,
 * and installing it on request after the journal has been written out.
 */
import {
  CHECK_FAILED,
  DOWNLOAD_FAILED,
  IDLE,
  INSTALL_FAILED,
  JOURNAL_NOT_SAVED,
  type UpdateStatus,
} from './updateStatus';

/** One event of a running download, as the host's update service reports it. */
export interface DownloadEvent {
  readonly event: string;
  readonly data?: { readonly contentLength?: number; readonly chunkLength?: number } | null;
}

/** A newer version the host found, with the operations that fetch and install it. */
export interface AvailableUpdate {
  readonly version: string;
  /** Downloads the update, reporting each event; settles when it is complete and verified. */
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Installs the downloaded update. */
  install(): Promise<void>;
}

/** What the controller needs from outside. */
export interface UpdateBackend {
  /** True when the host is present; without it nothing is ever checked. */
  readonly enabled: boolean;
  /** Asks the host for a newer version: the update, or null when there is none. */
  check(): Promise<AvailableUpdate | null>;
  /** Files every open clip and writes the journal out; true when everything is written. */
  prepareToQuit(): Promise<boolean>;
  /** Starts the program anew. */
  relaunch(): Promise<void>;
}

type Listener = (status: UpdateStatus) => void;

/** A number an event carries, or null when it carries none. */
function eventNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
}

/**
 * Drives the update flow. Its status starts `idle`; every change is told to the subscribed
 * listeners. A check or installation asked for while another is running is dropped, not
 * queued, so a double click starts one operation only.
 */
export class UpdateController {
  private status: UpdateStatus = IDLE;
  private pending: AvailableUpdate | null = null;
  private busy = false;
  private readonly listeners = new Set<Listener>();

  constructor(private readonly backend: UpdateBackend) {}

  /** The current status. */
  getStatus(): UpdateStatus {
    return this.status;
  }

  /** Tells listener of every status change from now on; returns the function that stops it. */
  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /**
   * Looks for a newer version and, when one exists, downloads it at once. A manual check (from a
   * button) reports "no update"; an automatic one says nothing then, and does nothing while an
   * update is already waiting to be installed. A failed check of either kind is reported; the
   * views show it in the sidebar's rail only, where the check can be tried again.
   */
  async check(manual: boolean): Promise<void> {
    const kind = this.status.kind;
    if (!this.backend.enabled || this.busy) return;
    if (this.pending !== null && !manual) return;
    if (kind === 'downloading' || kind === 'ready' || kind === 'restarting') return;

    this.busy = true;
    this.publish({ kind: 'checking' });
    try {
      let update: AvailableUpdate | null;
      try {
        update = await this.backend.check();
      } catch {
        this.pending = null;
        this.publish({ kind: 'error', message: CHECK_FAILED, retry: 'check' });
        return;
      }
      if (update === null) {
        this.pending = null;
        this.publish(manual ? { kind: 'current' } : IDLE);
        return;
      }
      await this.download(update);
    } finally {
      this.busy = false;
    }
  }

  /**
   * Installs the waiting update once the journal is written, then restarts the program. When
   * the journal cannot be written nothing is installed; after a failure the update stays
   * waiting, so "Try again" installs it without checking again.
   */
  async install(): Promise<void> {
    const update = this.pending;
    if (update === null || this.busy) return;

    this.busy = true;
    this.publish({ kind: 'restarting', version: update.version });
    try {
      if (!(await this.backend.prepareToQuit())) {
        this.publish({ kind: 'error', message: JOURNAL_NOT_SAVED, retry: 'install' });
        return;
      }
      await update.install();
    } catch {
      this.publish({ kind: 'error', message: INSTALL_FAILED, retry: 'install' });
      return;
    } finally {
      this.busy = false;
    }
    // The new version is in place; if the restart fails the user restarts by hand, and the
    // status stays "Updating…".
    try {
      await this.backend.relaunch();
    } catch {
      // Nothing to do: the installation itself succeeded.
    }
  }

  private async download(update: AvailableUpdate): Promise<void> {
    const { version } = update;
    this.pending = update;
    let received = 0;
    let total: number | null = null;
    let finished = false;
    this.publish({ kind: 'downloading', version, received, total });
    try {
      await update.download((event) => {
        // Events that straggle in after the end would undo "ready".
        if (finished) return;
        if (event.event === 'Started') total = eventNumber(event.data?.contentLength);
        if (event.event === 'Progress') received += eventNumber(event.data?.chunkLength) ?? 0;
        this.publish({ kind: 'downloading', version, received, total });
      });
    } catch {
      finished = true;
      this.pending = null;
      this.publish({ kind: 'error', message: DOWNLOAD_FAILED, retry: 'check' });
      return;
    }
    finished = true;
    this.publish({ kind: 'ready', version });
  }

  private publish(status: UpdateStatus): void {
    this.status = status;
    for (const listener of [...this.listeners]) listener(status);
  }
}
