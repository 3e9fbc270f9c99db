/**
 * An archive of earlier versions of day and notebook files, as one immutable value: what the
 * browser build keeps in local storage (the desktop host keeps the same in its data folder).
 * Versions are kept by file path with their time and why; an equal version of a file is never
 * kept twice; old versions thin out with age (every one of the last 30 days, then one a day for a
 * year, then one a month) and the oldest go first once the archive is larger than its limit.
 */

/** Why a version was kept. */
export type KeepReason = 'writing' | 'outside' | 'import' | 'restore' | 'conflict' | 'other';

/** One kept version as it is listed: `time` in milliseconds since 1970, `size` in bytes. */
export interface KeptVersion {
  readonly id: string;
  readonly time: number;
  readonly reason: KeepReason;
  readonly size: number;
}

/** A kept version with its text. */
export interface StoredVersion extends KeptVersion {
  readonly text: string;
}

/** The archive: versions by file path (oldest first) and the limit in bytes. */
export interface VersionArchive {
  readonly limitBytes: number;
  readonly files: Readonly<Record<string, readonly StoredVersion[]>>;
}

const DAY_MS = 24 * 60 * 60 * 1000;

/** An archive with nothing kept and the given limit. */
export function emptyArchive(limitBytes: number): VersionArchive {
  return { limitBytes, files: {} };
}

/** The UTF-8 size of a text in bytes. */
export function textBytes(text: string): number {
  return new TextEncoder().encode(text).length;
}

/** A short fingerprint of a text (53 bits as hexadecimal): tells versions apart in their ids. */
export function textFingerprint(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(16).padStart(14, '0');
}

/**
 * The positions (in `times`, any order) of the versions that age thinning drops at `now`: every
 * version of the last 30 days stays, older ones keep the newest of each local day for a year and
 * the newest of each local month after that.
 */
export function versionsToThin(times: readonly number[], now: number): number[] {
  const order = times.map((_, i) => i).sort((a, b) => (times[b] ?? 0) - (times[a] ?? 0));
  const buckets = new Set<string>();
  const dropped: number[] = [];
  for (const index of order) {
    const time = times[index] ?? 0;
    const age = now - time;
    if (age <= 30 * DAY_MS) continue;
    const at = new Date(time);
    const bucket =
      age <= 365 * DAY_MS
        ? `d${at.getFullYear()}-${at.getMonth()}-${at.getDate()}`
        : `m${at.getFullYear()}-${at.getMonth()}`;
    if (buckets.has(bucket)) dropped.push(index);
    else buckets.add(bucket);
  }
  return dropped.sort((a, b) => a - b);
}

/** The total size of the archive's versions in bytes. */
export function archiveBytes(archive: VersionArchive): number {
  let bytes = 0;
  for (const versions of Object.values(archive.files)) {
    for (const version of versions) bytes += version.size;
  }
  return bytes;
}

/** The archive without its oldest versions beyond the limit; `spared` ids stay even then. */
function withinLimit(archive: VersionArchive, spared: ReadonlySet<string>): VersionArchive {
  let bytes = archiveBytes(archive);
  if (bytes <= archive.limitBytes) return archive;
  const all = Object.entries(archive.files)
    .flatMap(([path, versions]) => versions.map((version) => ({ path, version })))
    .sort((a, b) => a.version.time - b.version.time || (a.version.id < b.version.id ? -1 : 1));
  const gone = new Set<StoredVersion>();
  for (const { version } of all) {
    if (bytes <= archive.limitBytes) break;
    if (spared.has(version.id)) continue;
    gone.add(version);
    bytes -= version.size;
  }
  const files: Record<string, readonly StoredVersion[]> = {};
  for (const [path, versions] of Object.entries(archive.files)) {
    const left = versions.filter((version) => !gone.has(version));
    if (left.length > 0) files[path] = left;
  }
  return { ...archive, files };
}

/**
 * The archive with each text kept as a version of its path at `now`, unless an equal version of
 * that path is kept already; every path thins out by age and the archive keeps to its limit.
 */
export function keepInArchive(
  archive: VersionArchive,
  texts: Readonly<Record<string, string>>,
  reason: KeepReason,
  now: number,
): VersionArchive {
  const files: Record<string, readonly StoredVersion[]> = { ...archive.files };
  const kept = new Set<string>();
  for (const [path, text] of Object.entries(texts)) {
    const versions = files[path] ?? [];
    if (versions.some((version) => version.text === text)) continue;
    const id = `${String(now).padStart(13, '0')}-${reason}-${textFingerprint(text)}`;
    files[path] = [...versions, { id, time: now, reason, size: textBytes(text), text }];
    kept.add(id);
  }
  if (kept.size === 0) return archive;
  // Every file thins by age, also those not touched now: a day is seldom written again.
  for (const [path, versions] of Object.entries(files)) {
    const dropped = new Set(
      versionsToThin(
        versions.map((version) => version.time),
        now,
      ),
    );
    if (dropped.size > 0) files[path] = versions.filter((_, i) => !dropped.has(i));
  }
  return withinLimit({ ...archive, files }, kept);
}

/** The kept versions of a path, newest first, without their texts. */
export function listVersions(archive: VersionArchive, path: string): KeptVersion[] {
  // Kept in order, so of two versions of the same moment the later one is the newer.
  return (archive.files[path] ?? [])
    .map((version, index) => ({ version, index }))
    .sort((a, b) => b.version.time - a.version.time || b.index - a.index)
    .map(({ version: { id, time, reason, size } }) => ({ id, time, reason, size }));
}

/** The text of one kept version, or undefined when the archive does not hold it. */
export function versionText(archive: VersionArchive, path: string, id: string): string | undefined {
  return archive.files[path]?.find((version) => version.id === id)?.text;
}

/** The archive under a new limit, its oldest versions beyond it dropped. */
export function withArchiveLimit(archive: VersionArchive, limitBytes: number): VersionArchive {
  return withinLimit({ ...archive, limitBytes }, new Set());
}

/** Reads an archive from its JSON form; anything unusable reads as the empty archive. */
export function parseArchive(text: string | null, limitBytes: number): VersionArchive {
  if (text === null) return emptyArchive(limitBytes);
  try {
    const value = JSON.parse(text) as Partial<VersionArchive> | null;
    if (typeof value !== 'object' || value === null || typeof value.files !== 'object') {
      return emptyArchive(limitBytes);
    }
    const limit = typeof value.limitBytes === 'number' ? value.limitBytes : limitBytes;
    const files: Record<string, StoredVersion[]> = {};
    for (const [path, versions] of Object.entries(value.files ?? {})) {
      if (!Array.isArray(versions)) continue;
      const usable = versions.filter(
        (v: Partial<StoredVersion>) =>
          typeof v.id === 'string' &&
          typeof v.time === 'number' &&
          typeof v.reason === 'string' &&
          typeof v.text === 'string',
      ) as StoredVersion[];
      if (usable.length > 0) files[path] = usable;
    }
    return { limitBytes: limit, files };
  } catch {
    return emptyArchive(limitBytes);
  }
}
