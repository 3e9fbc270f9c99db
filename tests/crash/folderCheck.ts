/**
 * What a journal folder may hold after the program was killed in the middle of a write storm, and
 * what it does hold. Every journal file must hold one whole version of its text that the storm
 * produced at or after the last write the page saw complete (never a mix, never a file emptied
 * that had text, never a file gone that the journal still had); the sidecar must parse; the
 * companions of a write (".tmp", ".ql-bak") must never count as journal data.
 */
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import {
  filesToState,
  looksLikeJournalTree,
  SIDECAR_NAME,
  stateToFiles,
  type FolderFiles,
} from '../../store/folder';
import { DAMAGED_SIDECAR_MESSAGE, MISSING_SIDECAR_MESSAGE } from '../../store/lifecycle';
import type { JournalState } from '../../model/state';

/** Every file of a folder, sub-folders included, by relative "/" path. */
export type FolderSnapshot = Readonly<Record<string, string>>;

/** Reads every file below a folder; an absent folder is empty. */
export async function readFolder(folder: string): Promise<FolderSnapshot> {
  const files: Record<string, string> = {};
  let entries;
  try {
    entries = await readdir(folder, { recursive: true, withFileTypes: true });
  } catch {
    return files;
  }
  for (const entry of entries) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    try {
      files[path.relative(folder, full).split(path.sep).join('/')] = await readFile(full, 'utf8');
    } catch {
      // Gone between listing and reading: nothing writes any more, so this does not happen.
    }
  }
  return files;
}

/** Whether a path is one the host reads as journal data: the sidecar or a Markdown file. */
export function isJournalDataPath(relative: string): boolean {
  return relative === SIDECAR_NAME || /^(journals|notebooks)\/[^/]+\.md$/.test(relative);
}

/** Whether a path is a companion the host's safe writing leaves beside a target. */
export function isCompanionPath(relative: string): boolean {
  return /\.tmp$/.test(relative) || /\.ql-bak$/.test(relative);
}

/** The journal data of a snapshot: what the host's `read_tree` must answer. */
export function journalData(snapshot: FolderSnapshot): FolderFiles {
  return Object.fromEntries(Object.entries(snapshot).filter(([name]) => isJournalDataPath(name)));
}

/** The message a load of these files leaves, as the start-up load decides it. */
export function expectedLoadMessage(files: FolderFiles): string | null {
  const { sidecar } = filesToState(files);
  if (sidecar === 'corrupt') return DAMAGED_SIDECAR_MESSAGE;
  if (sidecar === 'missing' && looksLikeJournalTree(Object.keys(files))) {
    return MISSING_SIDECAR_MESSAGE;
  }
  return null;
}

/** The kinds of fault a killed write can leave. */
export type ViolationKind =
  | 'mixed' // text that no version of the file ever had
  | 'emptied' // an empty file where every allowed version had text
  | 'stale' // an older version than the last completed write
  | 'lost' // the file is gone while the journal still has it
  | 'resurrected' // the file is there while every allowed version has it deleted
  | 'sidecar-unparsable' // the sidecar is not JSON
  | 'sidecar-ahead'; // the sidecar is on disk before files it was made with

export interface Violation {
  readonly kind: ViolationKind;
  readonly path: string;
}

/** What a check found. */
export interface FolderVerdict {
  readonly violations: readonly Violation[];
  /** Journal files compared with their allowed versions. */
  readonly filesChecked: number;
  /** Companion files found beside their targets. */
  readonly companions: number;
  /** Whether the folder holds exactly the files of one state (the kill fell between writes). */
  readonly consistent: boolean;
  /** The files after the kill, the sidecar included, are not those of any one state. */
  readonly midWrite: boolean;
}

/** The folder before the storm, the storm's states and the last step whose write completed. */
export interface StormRecord {
  /** The folder's journal data when the program started (before any write of this run). */
  readonly before: FolderFiles;
  /** `states[0]` is what the program loaded; `states[j]` the journal after `j` steps. */
  readonly states: readonly JournalState[];
  /** Every write up to this step had completed when the program was killed (0: none known). */
  readonly flushedThrough: number;
}

const ABSENT = Symbol('absent');
type Version = string | typeof ABSENT;

function versionIn(files: FolderFiles, name: string): Version {
  return Object.hasOwn(files, name) ? (files[name] as string) : ABSENT;
}

/**
 * The versions each journal path may hold: those of every state from the last completed write
 * on, and the text found before the storm where the program took that file to hold something
 * else (it only writes a file when the journal's text of it changes).
 */
function allowedVersions(record: StormRecord): {
  allowed: Map<string, Set<Version>>;
  ever: Map<string, Set<Version>>;
  maps: FolderFiles[];
} {
  const maps = record.states.map((state) => stateToFiles(state));
  const first = Math.max(record.flushedThrough, 1);
  const paths = new Set<string>(Object.keys(record.before));
  for (const map of maps) for (const name of Object.keys(map)) paths.add(name);
  const allowed = new Map<string, Set<Version>>();
  const ever = new Map<string, Set<Version>>();
  const loaded = maps[0] ?? {};
  for (const name of paths) {
    const before = versionIn(record.before, name);
    const set = new Set<Version>();
    const all = new Set<Version>([before]);
    for (const [j, map] of maps.entries()) {
      const version = versionIn(map, name);
      all.add(version);
      if (j >= first) set.add(version);
    }
    if (record.flushedThrough === 0 || before !== versionIn(loaded, name)) set.add(before);
    allowed.set(name, set);
    ever.set(name, all);
  }
  return { allowed, ever, maps };
}

/** Checks a folder after a kill against the storm that was running. */
export function checkFolder(after: FolderSnapshot, record: StormRecord): FolderVerdict {
  const { allowed, ever, maps } = allowedVersions(record);
  const data = journalData(after);
  const violations: Violation[] = [];
  const paths = new Set([...allowed.keys(), ...Object.keys(data)]);
  for (const name of paths) {
    const versions = allowed.get(name) ?? new Set<Version>([ABSENT]);
    const found = versionIn(data, name);
    if (name === SIDECAR_NAME && found !== ABSENT && !parses(found)) {
      violations.push({ kind: 'sidecar-unparsable', path: name });
    }
    if (versions.has(found)) continue;
    violations.push({ kind: faultKind(found, versions, ever.get(name)), path: name });
  }

  // The folder as one state leaves it: files the program never wrote keep what they held before.
  const loaded = maps[0] ?? {};
  const folderOf = (map: FolderFiles): Map<string, Version> => {
    const files = new Map<string, Version>();
    for (const name of paths) {
      const version = versionIn(map, name);
      const before = versionIn(record.before, name);
      files.set(name, version === versionIn(loaded, name) ? before : version);
    }
    return files;
  };
  const matches = (files: Map<string, Version>) =>
    [...files].every(([name, version]) => versionIn(data, name) === version);
  const first = record.flushedThrough;
  if (sidecarAhead(data, maps, first, record.before, [...paths])) {
    violations.push({ kind: 'sidecar-ahead', path: SIDECAR_NAME });
  }
  const consistent =
    (first === 0 && matches(folderOf(loaded))) ||
    maps.slice(Math.max(first, 1)).some((map) => matches(folderOf(map)));
  return {
    violations,
    filesChecked: paths.size,
    companions: Object.keys(after).filter(isCompanionPath).length,
    consistent,
    midWrite: !consistent,
  };
}

/**
 * Whether the sidecar on disk came before the files it was made with. The program writes a
 * state's day and notebook files first, then its sidecar, then its removals; so for some state
 * whose sidecar is the one on disk, every other file holds that state's version or a later one
 * (a file that state deletes may still be there, and a file never rewritten keeps its text).
 */
function sidecarAhead(
  data: FolderFiles,
  maps: readonly FolderFiles[],
  first: number,
  before: FolderFiles,
  paths: readonly string[],
): boolean {
  const sidecar = versionIn(data, SIDECAR_NAME);
  if (sidecar === ABSENT) return false;
  if (first === 0 && versionIn(before, SIDECAR_NAME) === sidecar) return false;
  const loaded = maps[0] ?? {};
  // The last state in which each path holds each of its versions.
  const lastAt = new Map<string, Map<Version, number>>();
  for (const name of paths) {
    const last = new Map<Version, number>();
    maps.forEach((map, j) => last.set(versionIn(map, name), j));
    lastAt.set(name, last);
  }
  for (let k = first; k < maps.length; k += 1) {
    const map = maps[k] ?? {};
    if (versionIn(map, SIDECAR_NAME) !== sidecar) continue;
    const filesInPlace = paths.every((name) => {
      if (name === SIDECAR_NAME || versionIn(map, name) === ABSENT) return true;
      const found = versionIn(data, name);
      const untouched =
        found === versionIn(before, name) && versionIn(before, name) !== versionIn(loaded, name);
      return untouched || (lastAt.get(name)?.get(found) ?? -1) >= k;
    });
    if (filesInPlace) return false;
  }
  return true;
}

function parses(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

function faultKind(found: Version, allowed: Set<Version>, ever?: Set<Version>): ViolationKind {
  if (found === ABSENT) return 'lost';
  if (![...allowed].some((version) => version !== ABSENT)) return 'resurrected';
  if (ever?.has(found)) return 'stale';
  if (found === '') return 'emptied';
  return 'mixed';
}

/**
 * What a run with another program writing into the journal folder did, for `checkSharedFolder`.
 * That writer changes some files whole and appends one line at a time to others (each line
 * unique), as a sync tool bringing in edits made elsewhere on top of the synced file does; the
 * page likewise only appends lines to the files both sides write.
 */
export interface SharedFolderRecord {
  /** Files only the outside writer changes: the text it left last, or null where it removed it. */
  readonly outsideFiles: Readonly<Record<string, string | null>>;
  /** The lines the outside writer appended to files the page writes too, by path. */
  readonly outsideLines: Readonly<Record<string, readonly string[]>>;
  /** The lines the page appended and then saw saved (a flush reported the journal written). */
  readonly savedLines: Readonly<Record<string, readonly string[]>>;
  /** Keywords the outside writer added to the sidecar, and those the page had when it saw a save. */
  readonly keywords: readonly string[];
  /** Filed keys the page had when it saw a save, each as often as it had it. */
  readonly filed: readonly string[];
}

/** The faults a run with an outside writer can leave. */
export type SharedViolationKind =
  | 'lost-outside' // an outside version is neither in its file nor in a conflict copy of it
  | 'lost-saved' // text the page had saved is neither in its file nor in a conflict copy
  | 'sidecar-dropped' // a keyword or filed key of either side is missing from the sidecar
  | 'not-in-history'; // a version the page saved or took in is neither current nor in the history

export interface SharedViolation {
  readonly kind: SharedViolationKind;
  readonly path: string;
  readonly detail: string;
}

/**
 * Whether `copy` is a conflict copy of the journal file `path`: the same folder and name with
 * ".conflict-" and a time stamp (and perhaps a number) before ".md".
 */
export function isConflictCopyOf(copy: string, path: string): boolean {
  const stem = path.slice(0, -'.md'.length);
  return (
    copy.startsWith(`${stem}.conflict-`) && /^\.conflict-[0-9-]+\.md$/.test(copy.slice(stem.length))
  );
}

/**
 * Checks a folder after a run in which another program wrote into it. A version is lost when
 * the folder holds it neither at its path nor in a conflict copy of that path:
 * - a file only the outside writer changes must hold exactly what that writer left last (or be
 *   absent where it removed the file): the page never saw a reason to write it;
 * - a line the outside writer appended to a shared file must be in that file or in one of its
 *   conflict copies. Both sides only append there, so every later version on either side keeps
 *   the line, and its absence everywhere means the version it made, and all built on it, is gone;
 * - a line the page appended and saw saved must likewise be in the file or a conflict copy;
 * - the sidecar must list every keyword and filed key of both sides (the union, never a choice).
 */
export function checkSharedFolder(
  after: FolderSnapshot,
  record: SharedFolderRecord,
): SharedViolation[] {
  const violations: SharedViolation[] = [];
  for (const [path, text] of Object.entries(record.outsideFiles)) {
    const found = Object.hasOwn(after, path) ? after[path] : null;
    if (found !== text) {
      violations.push({
        kind: 'lost-outside',
        path,
        detail: text === null ? 'removed outside, but there' : 'not the outside text',
      });
    }
  }
  const survives = (path: string, line: string) =>
    Object.entries(after).some(
      ([name, text]) =>
        (name === path || isConflictCopyOf(name, path)) && text.split('\n').includes(line),
    );
  for (const [kind, lines] of [
    ['lost-outside', record.outsideLines],
    ['lost-saved', record.savedLines],
  ] as const) {
    for (const [path, list] of Object.entries(lines)) {
      for (const line of list) {
        if (!survives(path, line)) violations.push({ kind, path, detail: line });
      }
    }
  }
  let lists: { keywords?: unknown; filed?: unknown } = {};
  try {
    lists = JSON.parse(after[SIDECAR_NAME] ?? '{}') as typeof lists;
  } catch {
    // Unparsable: every keyword and key below is reported missing.
  }
  const keywords = Array.isArray(lists.keywords) ? (lists.keywords as unknown[]) : [];
  for (const keyword of new Set(record.keywords)) {
    if (!keywords.includes(keyword)) {
      violations.push({
        kind: 'sidecar-dropped',
        path: SIDECAR_NAME,
        detail: `keyword ${keyword}`,
      });
    }
  }
  const filed = Array.isArray(lists.filed) ? (lists.filed as unknown[]) : [];
  const have = new Map<unknown, number>();
  for (const key of filed) have.set(key, (have.get(key) ?? 0) + 1);
  const need = new Map<string, number>();
  for (const key of record.filed) need.set(key, (need.get(key) ?? 0) + 1);
  for (const [key, count] of need) {
    if ((have.get(key) ?? 0) < count) {
      violations.push({ kind: 'sidecar-dropped', path: SIDECAR_NAME, detail: `filed ${key}` });
    }
  }
  return violations;
}

/**
 * Checks the history after a run with an outside writer: every version the page saw saved or
 * took in must be the file's current text or one of its kept versions. Both sides only append to
 * shared files, so a version is there exactly when each of its lines is in the current file or in
 * a kept version. `history` holds the kept texts by file path. A killed run may have stopped
 * between writing a conflict copy and keeping its text; with `copiesCount` a conflict copy counts
 * too, since the next start keeps what it finds there.
 */
export function checkHistory(
  after: FolderSnapshot,
  history: Readonly<Record<string, readonly string[]>>,
  record: SharedFolderRecord,
  copiesCount: boolean,
): SharedViolation[] {
  const violations: SharedViolation[] = [];
  const kept = (path: string, line: string) =>
    (after[path] ?? '').split('\n').includes(line) ||
    (history[path] ?? []).some((text) => text.split('\n').includes(line)) ||
    (copiesCount &&
      Object.entries(after).some(
        ([name, text]) => isConflictCopyOf(name, path) && text.split('\n').includes(line),
      ));
  for (const lines of [record.outsideLines, record.savedLines]) {
    for (const [path, list] of Object.entries(lines)) {
      for (const line of list) {
        if (!kept(path, line)) violations.push({ kind: 'not-in-history', path, detail: line });
      }
    }
  }
  return violations;
}
