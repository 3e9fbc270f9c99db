/**
 * The page's history of days and notebooks: kept by the host in the program's data folder, or,
 * without the host, in the browser's local storage under `HISTORY_STORAGE_KEY`, bounded by a
 * smaller limit since local storage is small. Keeping never fails loudly: a history that cannot
 * be written must never stop a save, so `keep` answers whether it worked.
 */
import type { HistoryCommands, HistoryUsage } from './hostCommands';
import {
  archiveBytes,
  keepInArchive,
  listVersions,
  parseArchive,
  versionText,
  withArchiveLimit,
  type KeepReason,
  type KeptVersion,
  type VersionArchive,
} from './versionArchive';

/** Local storage key of the browser build's history. */
export const HISTORY_STORAGE_KEY = 'dovrel.history';

/** The browser build's default limit: local storage holds a few megabytes in all. */
export const BROWSER_HISTORY_LIMIT = 1024 * 1024;

/** Said once when versions cannot be kept; the journal itself is still saved. */
export const HISTORY_FAILED_MESSAGE =
  'The history cannot keep earlier versions of your pages now (its folder cannot be written). Your journal is still saved.';

/** The history as the store and the views use it. */
export interface VersionHistory {
  /** Keeps each text as a version of its file path; resolves false when it could not. */
  readonly keep: (files: Readonly<Record<string, string>>, reason: KeepReason) => Promise<boolean>;
  /** The kept versions of a file path, newest first. */
  readonly list: (path: string) => Promise<KeptVersion[]>;
  /** The text of one kept version. */
  readonly read: (path: string, id: string) => Promise<string>;
  /** How much the history holds and may hold. */
  readonly usage: () => Promise<HistoryUsage>;
  /** Sets the limit in whole megabytes. */
  readonly setLimit: (megabytes: number) => Promise<HistoryUsage>;
}

/** The history the host keeps for the journal folder `folder()` names. */
export function createHostHistory(
  host: HistoryCommands,
  folder: () => string | null,
): VersionHistory {
  const root = (): string => {
    const dir = folder();
    // A plain text, as every host failure is.
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (dir === null) throw 'There is no journal folder.';
    return dir;
  };
  return {
    async keep(files, reason) {
      if (Object.keys(files).length === 0) return true;
      try {
        await host.keepVersions(root(), files, reason);
        return true;
      } catch {
        return false;
      }
    },
    list: async (path) => host.listVersions(root(), path),
    read: async (path, id) => host.readVersion(root(), path, id),
    usage: () => host.historyUsage(),
    setLimit: (megabytes) => host.setHistoryLimit(String(megabytes)),
  };
}

/** The part of local storage the history uses. */
export type HistoryStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The history kept in local storage, read once and written after each change. */
export function createStorageHistory(
  storage: HistoryStorage | null,
  now: () => number = Date.now,
): VersionHistory {
  let archive: VersionArchive | null = null;
  const current = (): VersionArchive => {
    if (archive === null) {
      let text: string | null;
      try {
        text = storage?.getItem(HISTORY_STORAGE_KEY) ?? null;
      } catch {
        text = null;
      }
      archive = parseArchive(text, BROWSER_HISTORY_LIMIT);
    }
    return archive;
  };
  /** Stores the archive; when storage is full, the oldest half of it goes until it fits. */
  const store = (next: VersionArchive): boolean => {
    if (storage === null) return false;
    let candidate = next;
    for (let attempt = 0; attempt < 8; attempt++) {
      try {
        storage.setItem(HISTORY_STORAGE_KEY, JSON.stringify(candidate));
        archive = candidate;
        return true;
      } catch {
        const half = Math.floor(archiveBytes(candidate) / 2);
        if (half === 0) break;
        candidate = { ...withArchiveLimit(candidate, half), limitBytes: candidate.limitBytes };
      }
    }
    return false;
  };
  const usage = (): HistoryUsage => ({
    bytes: archiveBytes(current()),
    limitBytes: current().limitBytes,
  });
  return {
    keep(files, reason) {
      const next = keepInArchive(current(), files, reason, now());
      return Promise.resolve(next === current() || store(next));
    },
    list: (path) => Promise.resolve(listVersions(current(), path)),
    read(path, id) {
      const text = versionText(current(), path, id);
      return text === undefined
        ? // A plain text, as the host's failures are.
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
          Promise.reject('This version is not in the history.')
        : Promise.resolve(text);
    },
    usage: () => Promise.resolve(usage()),
    setLimit(megabytes) {
      store(withArchiveLimit(current(), megabytes * 1024 * 1024));
      return Promise.resolve(usage());
    },
  };
}
