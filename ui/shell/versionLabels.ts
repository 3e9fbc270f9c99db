/** How the history names a kept version: why it was kept, and when. */
import type { KeptVersion } from '../../store/versionArchive';

const pad = (n: number) => String(n).padStart(2, '0');

/** The local time of a moment as "10:42". */
export function clockTime(time: number): string {
  const at = new Date(time);
  return `${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

/** The local day of a moment as "16 Dec 2026". */
export function dayOf(time: number): string {
  const at = new Date(time);
  const months = 'Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec'.split(' ');
  return `${at.getDate()} ${months[at.getMonth()] ?? ''} ${at.getFullYear()}`;
}

/** Why a version was kept, as the history list says it ("writing session, 10:42"). */
export function reasonLabel(version: Pick<KeptVersion, 'reason' | 'time'>): string {
  switch (version.reason) {
    case 'writing':
      return `writing session, ${clockTime(version.time)}`;
    case 'outside':
      return 'before an outside change';
    case 'import':
      return 'before an import';
    case 'restore':
      return 'before a restore';
    case 'conflict':
      return 'your version of a conflict';
    case 'other':
      return 'the other version of a conflict';
  }
}

/** A size in bytes as "1.2 MB" (or "340 KB" below a megabyte, "80 bytes" below a kilobyte). */
export function sizeLabel(bytes: number): string {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  const megabytes = bytes / (1024 * 1024);
  return `${megabytes < 10 ? megabytes.toFixed(1) : Math.round(megabytes)} MB`;
}
