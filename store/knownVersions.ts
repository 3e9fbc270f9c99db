/**
 * The version of each journal file as the page last read or wrote it. Writes expect to find these
 * versions in the folder; a file not listed is expected to be absent. The versions of the folder
 * before the current one are kept aside too: a folder switch that fails goes back to it.
 */
import { samePath } from './folder';
import type { ExpectedVersions, HostVersions } from './hostCommands';

/** The versions the page knows, folder by folder. */
export interface KnownVersions {
  /** The versions of `dir`'s files; the live map, which callers may change. */
  readonly of: (dir: string) => Map<string, string>;
  /** What a write of `paths` into `dir` expects to find there (null: no such file). */
  readonly expected: (dir: string, paths: Iterable<string>) => ExpectedVersions;
  /** Takes the versions a host answer reports for `dir`. */
  readonly learn: (dir: string, versions: HostVersions | undefined) => void;
  /** Starts over with the versions of `dir` as read; the folder set aside stays. */
  readonly reset: (dir: string | null, versions: HostVersions) => void;
}

/** Makes an empty record of versions. */
export function createKnownVersions(): KnownVersions {
  let known = new Map<string, string>();
  let knownFolder: string | null = null;
  let previous: [string, Map<string, string>] | null = null;

  const of = (dir: string): Map<string, string> => {
    if (knownFolder === null || !samePath(knownFolder, dir)) {
      const aside = previous;
      previous = knownFolder === null ? null : [knownFolder, known];
      known = aside !== null && samePath(aside[0], dir) ? aside[1] : new Map<string, string>();
      knownFolder = dir;
    }
    return known;
  };

  return {
    of,
    expected(dir, paths) {
      const versions = of(dir);
      const expected: Record<string, string | null> = {};
      for (const path of paths) expected[path] = versions.get(path) ?? null;
      return expected;
    },
    learn(dir, versions) {
      if (versions === undefined) return;
      const map = of(dir);
      for (const [path, version] of Object.entries(versions)) map.set(path, version);
    },
    reset(dir, versions) {
      known = new Map<string, string>(Object.entries(versions));
      knownFolder = dir;
    },
  };
}
