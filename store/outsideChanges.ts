/**
 * Changes another program made to the journal folder (a sync tool, another editor, a restored
 * backup), brought together with the journal in the page. For each changed file there are three
 * texts: what the folder held when the page last read or wrote it (the base), what the page holds
 * now (ours) and what the folder holds now (theirs). A file changed on one side only takes that
 * side; a file changed on both keeps ours, and theirs is kept beside it as a conflict copy, a file
 * that reading the journal ignores. The sidecar's keywords and filed keys are joined, so nothing
 * is dropped. Pure functions: the store reads and writes.
 */
import {
  emptyState,
  isBlank,
  isValidDateKey,
  isValidSlug,
  markNormalized,
  normalizeSlug,
  type JournalState,
} from '../model/state';
import { memberText, withMember, withoutMember } from '../model/textMap';
import {
  filesToState,
  JOURNALS_DIR,
  normalizeNewlines,
  SIDECAR_NAME,
  stateToFiles,
  type FolderFiles,
} from './folder';

/** Path to text, or null where the file is absent. */
export type FileChanges = Readonly<Record<string, string | null>>;

/** What bringing outside changes in comes to. */
export interface OutsideMerge {
  /** The texts the journal takes (null: the file is gone from the journal). */
  readonly take: FileChanges;
  /** What the folder holds now at each path, as the page remembers it from now on. */
  readonly seen: FileChanges;
  /** Conflict copies to write: path to the outside text kept beside the page's own. */
  readonly copies: Readonly<Record<string, string>>;
  /** Whether the sidecar must be written even if the journal's lists did not change: it is gone
   * or not usable outside. */
  readonly rewriteSidecar: boolean;
}

const DAY_PATH = /^journals\/(\d{4}-\d{2}-\d{2})\.md$/;
const NOTEBOOK_PATH = /^notebooks\/([^/]+)\.md$/;

/**
 * Whether the path names a file of the journal as the page writes it: the sidecar, a day file or
 * a notebook file under its lower-case slug. Conflict copies and other files are not.
 */
export function isJournalFilePath(path: string): boolean {
  if (path === SIDECAR_NAME) return true;
  const notebook = NOTEBOOK_PATH.exec(path);
  if (notebook !== null) {
    const name = notebook[1] ?? '';
    return isValidSlug(name) && normalizeSlug(name) === name;
  }
  const day = DAY_PATH.exec(path);
  return day !== null && isValidDateKey(day[1] ?? '');
}

/**
 * The name of the conflict copy of a journal file for a moment: the file's name with
 * ".conflict-" and the local date and time before its extension, such as
 * "journals/2024-05-03.conflict-20261216-102205.md". Reading the journal ignores such names; a
 * number after the time tells several copies of the same second apart.
 */
export function conflictCopyPath(path: string, at: Date, attempt = 1): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  const stamp =
    `${at.getFullYear()}${pad(at.getMonth() + 1)}${pad(at.getDate())}-` +
    `${pad(at.getHours())}${pad(at.getMinutes())}${pad(at.getSeconds())}` +
    (attempt > 1 ? `-${attempt}` : '');
  const dot = path.lastIndexOf('.');
  return `${path.slice(0, dot)}.conflict-${stamp}${path.slice(dot)}`;
}

const CONFLICT_COPY =
  /^((?:journals|notebooks)\/.+)\.conflict-([0-9]{8})-([0-9]{6})(?:-[0-9]+)?\.md$/;

/**
 * The journal file a conflict copy's path belongs to ("journals/2024-05-03.md" for
 * "journals/2024-05-03.conflict-20261216-102205.md"), or the path itself when it is none.
 */
export function copyOrigin(copy: string): string {
  const match = CONFLICT_COPY.exec(copy);
  return match === null ? copy : `${match[1] ?? ''}.md`;
}

/** Whether a path is a conflict copy of a day or notebook file. */
export function isConflictCopyPath(path: string): boolean {
  const match = CONFLICT_COPY.exec(path);
  return match !== null && isJournalFilePath(`${match[1] ?? ''}.md`);
}

/** The local moment a conflict copy's name gives, or null when it gives none. */
export function conflictCopyTime(copy: string): Date | null {
  const match = CONFLICT_COPY.exec(copy);
  if (match === null) return null;
  const d = match[2] ?? '';
  const t = match[3] ?? '';
  return new Date(
    Number(d.slice(0, 4)),
    Number(d.slice(4, 6)) - 1,
    Number(d.slice(6, 8)),
    Number(t.slice(0, 2)),
    Number(t.slice(2, 4)),
    Number(t.slice(4, 6)),
  );
}

/**
 * The texts the state's folder files hold at these journal file paths (see `isJournalFilePath`);
 * a path the state writes no file for is left out. Only the named files are built.
 */
export function fileTextsAt(state: JournalState, paths: readonly string[]): FolderFiles {
  const picked: Record<string, string> = {};
  for (const path of paths) {
    const text = fileText(state, path);
    if (text !== undefined) picked[path] = text;
  }
  return picked;
}

function fileText(state: JournalState, path: string): string | undefined {
  if (path === SIDECAR_NAME) return sidecarOf(state);
  const day = DAY_PATH.exec(path);
  if (day !== null) {
    const text = memberText(state.journals, day[1] ?? '');
    return text === undefined || isBlank(text) ? undefined : text;
  }
  const notebook = NOTEBOOK_PATH.exec(path);
  return notebook !== null ? memberText(state.notebooks, notebook[1] ?? '') : undefined;
}

/**
 * The state with the given journal files replaced (or removed, for null), as a folder holding the
 * state's files with those changes would load; paths that are not journal file paths are passed
 * over. A removed sidecar leaves the state's lists as they are. Only the named members change,
 * so bringing in one day of a ten-year journal costs one day.
 */
export function withFileTexts(state: JournalState, changes: FileChanges): JournalState {
  let { journals, notebooks, keywords, filed } = state;
  for (const [path, text] of Object.entries(changes)) {
    if (path === SIDECAR_NAME) {
      const lists = text === null ? null : sidecarLists(text);
      if (lists !== null) ({ keywords, filed } = lists);
      continue;
    }
    const day = DAY_PATH.exec(path);
    if (day !== null && isValidDateKey(day[1] ?? '')) {
      const date = day[1] ?? '';
      const readable = text === null ? undefined : readableText(path, text);
      journals =
        readable === undefined
          ? withoutMember(journals, date)
          : withMember(journals, date, readable);
      continue;
    }
    const notebook = NOTEBOOK_PATH.exec(path);
    if (notebook !== null) {
      const slug = notebook[1] ?? '';
      notebooks =
        text === null
          ? withoutMember(notebooks, slug)
          : withMember(notebooks, slug, normalizeNewlines(text));
    }
  }
  return markNormalized({ ...state, journals, notebooks, keywords, filed });
}

/** An outside text as the journal would read it: line feeds only, a blank day as no day. */
function readableText(path: string, text: string | undefined): string | undefined {
  if (text === undefined) return undefined;
  const normal = normalizeNewlines(text);
  return path.startsWith(`${JOURNALS_DIR}/`) && isBlank(normal) ? undefined : normal;
}

/** The keywords and filed keys of a sidecar text, or null when it is not a usable sidecar. */
function sidecarLists(text: string | undefined): Pick<JournalState, 'keywords' | 'filed'> | null {
  if (text === undefined) return { keywords: [], filed: [] };
  const read = filesToState({ [SIDECAR_NAME]: text });
  return read.sidecar === 'ok' ? read.state : null;
}

/** How many times each key occurs. */
function counts(keys: readonly string[]): Map<string, number> {
  const found = new Map<string, number>();
  for (const key of keys) found.set(key, (found.get(key) ?? 0) + 1);
  return found;
}

/**
 * The sidecar lists of both sides joined: our keywords, then the outside's that we lack; our
 * filed keys, then each key the outside added since the base as often as it added it. Nothing on
 * our side is dropped, and keys the outside removed stay.
 */
export function joinSidecars(
  base: Pick<JournalState, 'keywords' | 'filed'>,
  ours: Pick<JournalState, 'keywords' | 'filed'>,
  theirs: Pick<JournalState, 'keywords' | 'filed'>,
): Pick<JournalState, 'keywords' | 'filed'> {
  const keywords = [...ours.keywords];
  for (const keyword of theirs.keywords) if (!keywords.includes(keyword)) keywords.push(keyword);
  const filed = [...ours.filed];
  const baseCounts = counts(base.filed);
  const ourCounts = counts(ours.filed);
  const added = new Map<string, number>();
  for (const key of theirs.filed) {
    const seen = (added.get(key) ?? 0) + 1;
    added.set(key, seen);
    // The outside's n-th occurrence of a key is new when the base had fewer, and ours lacks it.
    if (seen > (baseCounts.get(key) ?? 0) && seen > (ourCounts.get(key) ?? 0)) filed.push(key);
  }
  return { keywords, filed };
}

function sidecarOf(lists: Pick<JournalState, 'keywords' | 'filed'>): string {
  // The sidecar alone: an empty journal with these lists has no other file.
  return stateToFiles({ ...emptyState(), keywords: lists.keywords, filed: lists.filed })[
    SIDECAR_NAME
  ] as string;
}

/**
 * Brings outside versions of journal files together with the page's own. `base` and `ours` hold
 * the paths' texts as last written and as the page holds them now (a path left out is absent on
 * that side); `theirs` holds what the folder holds now. A file changed outside only is taken; one
 * changed here only stays; one changed on both sides stays as ours and theirs becomes a conflict
 * copy named for `at` (a file deleted outside but changed here simply stays). The sidecar's lists
 * are joined; an outside sidecar that is gone or not usable is written anew from ours.
 */
export function mergeOutsideFiles(
  paths: readonly string[],
  base: FolderFiles,
  ours: FolderFiles,
  theirs: FolderFiles,
  at: Date,
): OutsideMerge {
  const take: Record<string, string | null> = {};
  const seen: Record<string, string | null> = {};
  const copies: Record<string, string> = {};
  let rewriteSidecar = false;
  for (const path of paths) {
    const b = base[path];
    const o = ours[path];
    const t = readableText(path, theirs[path]);
    if (path === SIDECAR_NAME) {
      const theirLists = t === undefined ? null : sidecarLists(t);
      if (theirLists === null) {
        rewriteSidecar = true;
        continue;
      }
      const ourLists = sidecarLists(o) ?? { keywords: [], filed: [] };
      const joined = joinSidecars(sidecarLists(b) ?? ourLists, ourLists, theirLists);
      const text = sidecarOf(joined);
      if (text !== o) take[path] = text;
      seen[path] = sidecarOf(theirLists);
      continue;
    }
    seen[path] = t ?? null;
    if (t === o || t === b) continue;
    if (o === b) {
      take[path] = t ?? null;
      continue;
    }
    if (t !== undefined) copies[conflictCopyPath(path, at)] = t;
  }
  return { take, seen, copies, rewriteSidecar };
}
