/**
 * The journal folder layout: the pure mapping between a journal state and the files of its
 * folder. One Markdown file per non-blank day under "journals", one per notebook under
 * "notebooks", and the sidecar "dovrel.json" with what Markdown cannot hold: the keyword list
 * and the record of filed clips. Nothing here reads or writes a disk.
 */
import {
  isBlank,
  isReservedSlug,
  isValidDateKey,
  isValidSlug,
  normalizeSlug,
  markNormalized,
  stateFromJson,
  type JournalState,
} from '../model/state';
import { memberEntries, textMapRecord } from '../model/textMap';

/** The folder of day files, directly inside the journal folder. */
export const JOURNALS_DIR = 'journals';

/** The folder of notebook files, directly inside the journal folder. */
export const NOTEBOOKS_DIR = 'notebooks';

/** The sidecar file with the keyword list and the filed clips, directly inside the folder. */
export const SIDECAR_NAME = 'dovrel.json';

/**
 * A journal folder as a map from relative path ("/" between parts) to the whole text of that
 * file. Maps built here use "/" and line feeds; maps from the host may use either separator and
 * may hold carriage returns.
 */
export type FolderFiles = Readonly<Record<string, string>>;

/** What reading a folder found of its sidecar: read, absent, or present but unusable. */
export type SidecarStatus = 'ok' | 'missing' | 'corrupt';

/** A journal read from its folder files, with what became of the sidecar. */
export interface FolderState {
  readonly sidecar: SidecarStatus;
  readonly state: JournalState;
}

/** The files to write and the paths to delete to bring a folder from one state to the next. */
export interface FolderDiff {
  readonly writes: FolderFiles;
  readonly removes: readonly string[];
}

/** Options of `diffFiles`. */
export interface DiffOptions {
  /** Write the sidecar even when its text has not changed. */
  readonly alwaysSidecar?: boolean;
}

// Letter case as written: neither "Journals/" nor ".MD" belongs to the layout, and no
// sub-folder does either.
const DAY_PATH = /^journals\/([^/]+)\.md$/;
const NOTEBOOK_PATH = /^notebooks\/([^/]+)\.md$/;

/** What one "/"-separated path is in the layout, if anything. */
type JournalPath =
  | { readonly kind: 'sidecar' }
  | { readonly kind: 'day'; readonly date: string }
  | { readonly kind: 'notebook'; readonly name: string };

function classifyPath(path: string): JournalPath | null {
  if (path === SIDECAR_NAME) return { kind: 'sidecar' };
  const day = DAY_PATH.exec(path);
  if (day) {
    const date = day[1] ?? '';
    return isValidDateKey(date) ? { kind: 'day', date } : null;
  }
  const notebook = NOTEBOOK_PATH.exec(path);
  if (notebook) {
    // The file name is tested as it stands: "Idea.md" is a notebook, read as "idea".
    const name = notebook[1] ?? '';
    return isValidSlug(name) && !isReservedSlug(name) ? { kind: 'notebook', name } : null;
  }
  return null;
}

/**
 * The text with every line break made a single line feed: each carriage return and line feed
 * pair becomes one line feed, and every carriage return left over becomes a line feed too.
 */
export function normalizeNewlines(text: string): string {
  return text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
}

/** The path with every backslash replaced by "/", and nothing else changed. */
export function posixPath(path: string): string {
  return path.replaceAll('\\', '/');
}

/** The relative path of a day's file: "journals/<date>.md". The date is not tested. */
export function journalRelPath(date: string): string {
  return `${JOURNALS_DIR}/${date}.md`;
}

/** The relative path of a notebook's file: "notebooks/<slug>.md". The slug is not tested. */
export function notebookRelPath(slug: string): string {
  return `${NOTEBOOKS_DIR}/${slug}.md`;
}

function comparablePath(path: string): string {
  return posixPath(path).replace(/\/+$/, '').toLowerCase();
}

/**
 * Whether two folder paths name the same folder, regardless of separator, trailing separators
 * and letter case. Nothing else is resolved: "." and ".." segments and links make paths
 * different.
 */
export function samePath(a: string, b: string): boolean {
  return comparablePath(a) === comparablePath(b);
}

/**
 * The sidecar text of a keyword list and a filed list: a JSON object with `version`, `keywords`
 * and `filed`, two spaces of indentation per level, and one line feed after the closing brace.
 * Control characters use the short escapes or a \u escape with lower-case digits; a lone
 * surrogate, which no UTF-8 file can hold as itself, is written as a \u escape so that the key
 * it belongs to survives the file.
 */
export function sidecarText(keywords: readonly string[], filed: readonly string[]): string {
  return `${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`;
}

/**
 * The notebook files of a notebook map: path to text, for each name whose normalised form is a
 * valid slug and not a device name, in member order.
 */
function notebookFiles(notebooks: JournalState['notebooks']): Map<string, string> {
  const files = new Map<string, string>();
  for (const [name, text] of memberEntries(notebooks)) {
    const slug = normalizeSlug(name);
    if (isValidSlug(slug) && !isReservedSlug(slug)) files.set(notebookRelPath(slug), text);
  }
  return files;
}

/** Whether a day under that key and with that text has a file. */
function hasDayFile(date: string, text: string): boolean {
  return isValidDateKey(date) && !isBlank(text);
}

/**
 * The files of a journal folder for a state. The sidecar comes first; then one file per day
 * whose date key is valid and whose text is not blank, with the text unchanged; then one file per
 * notebook whose normalised name is a valid slug and not a reserved device name, with the text
 * unchanged even when empty. Days and notebooks keep the state's member order.
 */
export function stateToFiles(state: JournalState): FolderFiles {
  // Every path built here has a fixed prefix, so plain assignment cannot reach a prototype.
  const files: Record<string, string> = {
    [SIDECAR_NAME]: sidecarText(state.keywords, state.filed),
  };
  const journals = textMapRecord(state.journals);
  for (const date of Object.keys(journals)) {
    const text = journals[date] ?? '';
    if (hasDayFile(date, text)) files[journalRelPath(date)] = text;
  }
  for (const [path, text] of notebookFiles(state.notebooks)) files[path] = text;
  return files;
}

/**
 * Sets the name's text and moves the name to the end of the map's order, so that of several files
 * of one name the last wins, however the names are normalised later.
 */
function setLast(map: Map<string, string>, name: string, text: string): void {
  map.delete(name);
  map.set(name, text);
}

/**
 * `setLast` for the days' map: a date key is never a name an object treats specially, so it is
 * set by plain assignment, after a delete that moves an earlier file of that day to the end.
 */
function setLastDay(journals: Record<string, string>, date: string, text: string): void {
  if (Object.hasOwn(journals, date)) delete journals[date];
  journals[date] = text;
}

interface SidecarContent {
  readonly status: SidecarStatus;
  readonly keywords?: unknown;
  readonly filed?: unknown;
}

function readSidecar(text: string | undefined): SidecarContent {
  if (text === undefined) return { status: 'missing' };
  let value: unknown;
  try {
    // A byte-order mark before the JSON text (left by some editors) is not damage.
    value = JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
  } catch {
    return { status: 'corrupt' };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return { status: 'corrupt' };
  }
  const members = value as Record<string, unknown>;
  if (!Object.hasOwn(members, 'version') || members.version !== 2) return { status: 'corrupt' };
  return {
    status: 'ok',
    keywords: Object.hasOwn(members, 'keywords') ? members.keywords : undefined,
    filed: Object.hasOwn(members, 'filed') ? members.filed : undefined,
  };
}

/**
 * The journal state held by a folder's files, and the status of its sidecar: "ok" when it was
 * read, "missing" when the map has none, "corrupt" when it is not a JSON object with `version`
 * 2 (its keywords and filed clips are then lost, but days and notebooks still load). Paths may
 * use backslashes and texts carriage returns; files outside the layout and blank day files are
 * ignored. Keywords come from the sidecar alone, never from notebook files.
 */
export function filesToState(files: FolderFiles): FolderState {
  // A ten-year journal is thousands of files, read at every start: one pass over the paths,
  // and the days go straight into their map.
  const journals: Record<string, string> = {};
  const notebooks = new Map<string, string>();
  // Slugs whose file was found under the very name the page writes it by.
  const exactNames = new Set<string>();
  let sidecar: string | undefined;
  for (const rawPath of Object.keys(files)) {
    const found = classifyPath(rawPath.includes('\\') ? posixPath(rawPath) : rawPath);
    if (found === null) continue;
    const text = normalizeNewlines(files[rawPath] ?? '');
    if (found.kind === 'sidecar') sidecar = text;
    else if (found.kind === 'day') {
      if (!isBlank(text)) setLastDay(journals, found.date, text);
    } else {
      // A file under another spelling of a slug ("Idea.md", or a decomposed "idée.md" a sync
      // tool made) reads as that slug; but the page writes only the exact name, so where both
      // are there the exact one holds the newer text, whatever order the host listed them in.
      const slug = normalizeSlug(found.name);
      const exact = slug === found.name;
      if (exact) exactNames.add(slug);
      else if (exactNames.has(slug)) continue;
      setLast(notebooks, slug, text);
    }
  }
  const content = readSidecar(sidecar);
  // The state `parseState` makes of these members. Day texts are taken as they are, which is what
  // it does with them, so only the rest goes through it.
  const rest = stateFromJson({
    version: 2,
    keywords: content.keywords,
    notebooks: Object.fromEntries(notebooks),
    filed: content.filed,
  });
  const state = markNormalized({ ...rest, journals });
  return { sidecar: content.status, state };
}

/**
 * Whether a list of relative paths already looks like a journal folder: true when at least one
 * of them is the sidecar, a day file under a valid date key or a notebook file under a valid,
 * unreserved slug. What the files hold plays no part.
 */
export function looksLikeJournalTree(paths: readonly string[]): boolean {
  return paths.some((path) => classifyPath(posixPath(path)) !== null);
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a === b || (a.length === b.length && a.every((item, i) => item === b[i]));
}

/**
 * What to write and what to delete to bring a folder from the files of one state to those of the
 * next: `writes` holds each file of the next state that is new or whose text changed, in the next
 * state's file order (and the sidecar in any case when `alwaysSidecar` is set); `removes` lists
 * each path of the previous state's files that the next state lacks, in their order. The sidecar
 * is never removed.
 */
export function diffFiles(
  previous: JournalState,
  next: JournalState,
  options: DiffOptions = {},
): FolderDiff {
  // The same result as comparing the two states' `stateToFiles` maps, without building them: the
  // write-behind runs this after every pause in typing, on journals of thousands of days of which
  // one has changed. Equal lists give equal sidecar texts, and a day file depends on its own key
  // and text alone, so unchanged days need no further test.
  const writes: Record<string, string> = {};
  const removes: string[] = [];
  const sidecarChanged =
    !sameList(previous.keywords, next.keywords) || !sameList(previous.filed, next.filed);
  if (sidecarChanged || options.alwaysSidecar === true) {
    writes[SIDECAR_NAME] = sidecarText(next.keywords, next.filed);
  }

  if (previous.journals !== next.journals) {
    const before = textMapRecord(previous.journals);
    const after = textMapRecord(next.journals);
    // Keys and single lookups rather than entries: on maps of thousands of days the entry pairs
    // cost more than the comparison. A missing day reads as undefined or as a member of the
    // object prototype, never as a string, so it never equals a text.
    for (const date of Object.keys(after)) {
      const text = after[date] ?? '';
      if (before[date] !== text && hasDayFile(date, text)) writes[journalRelPath(date)] = text;
    }
    for (const date of Object.keys(before)) {
      const text = before[date] ?? '';
      const nextText = after[date];
      if (nextText === text || !hasDayFile(date, text)) continue;
      const kept = Object.hasOwn(after, date) && hasDayFile(date, nextText ?? '');
      if (!kept) removes.push(journalRelPath(date));
    }
  }

  if (previous.notebooks !== next.notebooks) {
    const notebooksBefore = notebookFiles(previous.notebooks);
    const notebooksAfter = notebookFiles(next.notebooks);
    for (const [path, text] of notebooksAfter) {
      if (notebooksBefore.get(path) !== text) writes[path] = text;
    }
    for (const path of notebooksBefore.keys()) {
      if (!notebooksAfter.has(path)) removes.push(path);
    }
  }
  return { writes, removes };
}
