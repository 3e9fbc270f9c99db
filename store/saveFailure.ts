/**
 * What a failed save says. The host's failure text ends with the system's error number, "(os
 * error N)"; this is the one place that turns that number into a cause a person understands, for
 * each system's numbering. Every message says that the words are safe in the program meanwhile.
 */

/** The systems whose error numbers the host reports. */
export type HostSystem = 'posix' | 'windows';

/** Why a save failed, as far as the error number tells. */
export type SaveFailureCause = 'read-only' | 'disk-full' | 'folder-gone' | 'unknown';

/** Said after every failed save: where the words are until a save works. */
export const WORDS_KEPT = 'Your words are kept in Dovrel until a save works.';

/** The message of a failed save whose cause is not known. */
export const WRITE_FAILED_MESSAGE = `Could not save the journal folder. ${WORDS_KEPT}`;

const CAUSE_MESSAGES: Readonly<Record<SaveFailureCause, string>> = {
  'read-only': `Could not save: the journal folder is read-only. ${WORDS_KEPT}`,
  'disk-full': `Could not save: the disk is full. ${WORDS_KEPT}`,
  'folder-gone': `Could not save: the journal folder is gone. ${WORDS_KEPT}`,
  unknown: WRITE_FAILED_MESSAGE,
};

// errno on Linux: EPERM, EACCES, EROFS; ENOSPC, EDQUOT; ENOENT, ENOTDIR.
const POSIX_CAUSES: ReadonlyMap<number, SaveFailureCause> = new Map([
  [1, 'read-only'],
  [13, 'read-only'],
  [30, 'read-only'],
  [28, 'disk-full'],
  [122, 'disk-full'],
  [2, 'folder-gone'],
  [20, 'folder-gone'],
]);

// Windows system error codes: ACCESS_DENIED, WRITE_PROTECT; HANDLE_DISK_FULL, DISK_FULL;
// FILE_NOT_FOUND, PATH_NOT_FOUND.
const WINDOWS_CAUSES: ReadonlyMap<number, SaveFailureCause> = new Map([
  [5, 'read-only'],
  [19, 'read-only'],
  [39, 'disk-full'],
  [112, 'disk-full'],
  [2, 'folder-gone'],
  [3, 'folder-gone'],
]);

const OS_ERROR = /\(os error (\d+)\)\s*$/;

/** The cause a failure of the host names by its error number; 'unknown' for anything else. */
export function saveFailureCause(failure: unknown, system: HostSystem): SaveFailureCause {
  if (typeof failure !== 'string') return 'unknown';
  const number = OS_ERROR.exec(failure)?.[1];
  if (number === undefined) return 'unknown';
  const causes = system === 'windows' ? WINDOWS_CAUSES : POSIX_CAUSES;
  return causes.get(Number(number)) ?? 'unknown';
}

/**
 * The message for a failed save: an error raised inside the page says its own message; a host
 * failure says its cause in plain words and that the words are kept.
 */
export function saveFailureMessage(failure: unknown, system: HostSystem): string {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return CAUSE_MESSAGES[saveFailureCause(failure, system)];
}
