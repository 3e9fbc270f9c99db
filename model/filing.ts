import { clipsOf } from './clipCache';
import {
  countKey,
  filedClipsOfDay,
  isClosedClip,
  makeFiledKey,
  type Clip,
  type ClipText,
  type FiledKey,
} from './clips';
import { changedPlaces, dayKeys, withDayKeysAppended, withDayKeysReplaced } from './dayKeys';
import { applyJournal, isBlank, writeNotebook, type JournalState } from './state';
import { memberNames, memberText } from './textMap';

/** A clip whose text changed under the same keyword: what it was and what it is now. */
export interface ClipEdit<C extends ClipText = ClipText> {
  readonly from: ClipText;
  readonly to: C;
}

/** How the current clips of a day relate to the previous ones: new clips and edited clips. */
export interface ClipDiff<C extends ClipText = ClipText> {
  readonly fresh: readonly C[];
  readonly edits: readonly ClipEdit<C>[];
}

/** The journal after a filing step, and whether the step changed a notebook entry. */
export interface UpdateResult {
  readonly state: JournalState;
  readonly updated: boolean;
}

/** The journal after a filing step, and whether the step appended an entry to a notebook. */
export interface AppendResult {
  readonly state: JournalState;
  readonly appended: boolean;
}

/** The journal after a commit, and whether the commit filed or changed any notebook entry. */
export interface FilingResult {
  readonly state: JournalState;
  readonly filedNew: boolean;
}

const EM_DASH = '\u2014';

/** The head of every entry filed on the day: the date key, a space, an em dash and a space. */
export function logDate(dateKey: string): string {
  return `${dateKey} ${EM_DASH} `;
}

function withoutTrailingLineFeeds(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x0a) end--;
  return end === text.length ? text : text.slice(0, end);
}

/**
 * The notebook entry of a clip text filed on the day: the log date and the first line, each
 * further line on its own line after a tab, and an empty line to close the entry.
 */
export function formatEntry(dateKey: string, clipText: string): string {
  const lines = withoutTrailingLineFeeds(clipText).split('\n');
  return logDate(dateKey) + lines.join('\n\t') + '\n\n';
}

/**
 * The notebook text with the clip's entry added at the end, always starting on a line of its
 * own; the entry alone when the notebook is absent or empty.
 */
export function appendEntry(
  notebook: string | undefined,
  dateKey: string,
  clipText: string,
): string {
  const entry = formatEntry(dateKey, clipText);
  if (!notebook) return entry;
  return notebook.endsWith('\n') ? notebook + entry : notebook + '\n' + entry;
}

/**
 * The notebook text with the last occurrence of the previous clip text's entry replaced by the
 * new clip text's entry; the notebook text unchanged when it holds no such entry.
 */
export function replaceLastEntry(
  notebook: string,
  dateKey: string,
  previousText: string,
  nextText: string,
): string {
  const previous = formatEntry(dateKey, previousText);
  const known = lastReplaced;
  let head: string;
  let tail: string;
  if (
    known?.notebook === notebook &&
    known.entry === previous &&
    !occursAfter(previous, known.tail)
  ) {
    ({ head, tail } = known);
  } else {
    const at = notebook.lastIndexOf(previous);
    if (at === -1) return notebook;
    head = notebook.slice(0, at);
    tail = notebook.slice(at + previous.length);
  }
  const entry = formatEntry(dateKey, nextText);
  const replaced = head + entry + tail;
  lastReplaced = { notebook: replaced, head, entry, tail };
  return replaced;
}

// The last replacement's notebook as the text before the entry, the entry and the text after it.
// Typing in a filed clip replaces its entry on every key: the next key finds the entry there
// without reading the whole notebook, and joins the same pieces again without copying them.
let lastReplaced: {
  readonly notebook: string;
  readonly head: string;
  readonly entry: string;
  readonly tail: string;
} | null = null;

/** Whether the entry occurs again in itself followed by the tail, starting after its own start. */
function occursAfter(entry: string, tail: string): boolean {
  return tail.includes(entry) || (entry + tail.slice(0, entry.length - 1)).indexOf(entry, 1) !== -1;
}

/** Whether the notebook text is not empty and holds the clip's entry, exactly, anywhere. */
export function containsEntry(
  notebook: string | undefined,
  dateKey: string,
  clipText: string,
): boolean {
  return !!notebook && notebook.includes(formatEntry(dateKey, clipText));
}

/**
 * The notebook text after a filed clip changed from the previous to the new text: the old entry
 * replaced where it is; when it is gone, the new entry appended, unless the notebook already
 * holds it or is blank (an emptied notebook stays empty).
 */
export function replaceOrAppendEntry(
  notebook: string,
  dateKey: string,
  previousText: string,
  nextText: string,
): string {
  const replaced = replaceLastEntry(notebook, dateKey, previousText, nextText);
  if (replaced !== notebook) return replaced;
  if (isBlank(notebook) || containsEntry(notebook, dateKey, nextText)) return notebook;
  return appendEntry(notebook, dateKey, nextText);
}

/** Whether text a is text b continued by whole lines: equal, or b followed by a line feed. */
export function extendsByLines(a: string, b: string): boolean {
  return a === b || (a.length > b.length && a.charCodeAt(b.length) === 0x0a && a.startsWith(b));
}

/** The clips of a text found once, with its closed clips and its open clip. */
interface DayClips {
  readonly all: readonly Clip[];
  readonly closed: readonly Clip[];
  readonly open: Clip | null;
}

function dayClips(text: string, keywords: readonly string[]): DayClips {
  // Each edit passes the text the previous edit made, so its clips are known and the new text's
  // are found around the change only.
  const all = clipsOf(text, keywords);
  const closed = all.filter((clip) => isClosedClip(clip, text));
  const last = all.at(-1);
  const open = last && last.contentEnd === text.length && !isBlank(last.text) ? last : null;
  return { all, closed, open };
}

/**
 * The filed texts of the day and the open clip's keyword that the open clip's text equals or
 * continues by whole lines, in filed order. A key names such a text exactly when it is the open
 * clip's own key or that key cut just before one of its line feeds in the clip text.
 */
function filedVersionsOf(
  open: Clip | null,
  filed: readonly FiledKey[],
  dateKey: string,
): ClipText[] {
  if (!open) return [];
  const openKey = makeFiledKey(dateKey, open.slug, open.text);
  const textStart = openKey.length - open.text.length;
  const versions: ClipText[] = [];
  // Every key that the open clip's key starts with belongs to its day.
  for (const key of dayKeys(filed, dateKey)) {
    if (key.length < textStart || key.length > openKey.length || !openKey.startsWith(key)) continue;
    if (key.length < openKey.length && openKey.charCodeAt(key.length) !== 0x0a) continue;
    versions.push({ slug: open.slug, text: key.slice(textStart) });
  }
  return versions;
}

/**
 * The filed versions of the day's open clip: the filed clips of the day, in filed order, with
 * the open clip's keyword whose text the open clip equals or continues by whole lines. Empty
 * when the text has no open clip.
 */
export function openClipFiledClips(
  dayText: string,
  keywords: readonly string[],
  filed: readonly FiledKey[],
  dateKey: string,
): ClipText[] {
  return filedVersionsOf(dayClips(dayText, keywords).open, filed, dateKey);
}

function sameClip(a: ClipText, b: ClipText): boolean {
  return a.slug === b.slug && a.text === b.text;
}

/**
 * The clips a day had before an edit: its closed clips, followed by those filed versions of its
 * open clip that no closed clip already stands for, so that a committed open clip is not filed a
 * second time when it becomes closed.
 */
export function previousClips(
  closed: readonly ClipText[],
  openFiled: readonly ClipText[],
): ClipText[] {
  if (openFiled.length === 0) return [...closed];
  const rest = [...openFiled];
  for (const clip of closed) {
    const at = rest.findIndex((pair) => sameClip(pair, clip));
    if (at !== -1) rest.splice(at, 1);
  }
  return [...closed, ...rest];
}

/**
 * Which current clips are new and which are edits of previous ones. A current clip equal to a
 * previous clip (same keyword and text) is that clip; a remaining current clip takes the first
 * remaining previous clip of its keyword as an edit, else it is fresh. Previous clips that are
 * left over have disappeared and count for nothing.
 */
export function diffClips<C extends ClipText>(
  previous: readonly ClipText[],
  current: readonly C[],
): ClipDiff<C> {
  // Clips equal in the same place at the start need no lookup: each is the first remaining
  // previous clip equal to it.
  let same = 0;
  while (
    same < previous.length &&
    same < current.length &&
    sameClip(previous[same] as ClipText, current[same] as C)
  ) {
    same++;
  }
  if (same === current.length) return { fresh: [], edits: [] };

  const taken = new Uint8Array(previous.length);
  const byText = new IndexQueues();
  const bySlug = new IndexQueues();
  for (let i = same; i < previous.length; i++) {
    const clip = previous[i] as ClipText;
    byText.add(clip.slug + '\n' + clip.text, i);
    bySlug.add(clip.slug, i);
  }
  const unmatched: C[] = [];
  for (let i = same; i < current.length; i++) {
    const clip = current[i] as C;
    const at = byText.takeFirst(clip.slug + '\n' + clip.text, taken);
    if (at === -1) unmatched.push(clip);
  }
  const fresh: C[] = [];
  const edits: ClipEdit<C>[] = [];
  for (const clip of unmatched) {
    const at = bySlug.takeFirst(clip.slug, taken);
    if (at === -1) fresh.push(clip);
    else edits.push({ from: previous[at] as ClipText, to: clip });
  }
  return { fresh, edits };
}

/** Ascending index lists by name, from which the first index not yet taken can be removed. */
class IndexQueues {
  private readonly lists = new Map<string, number[]>();
  private readonly heads = new Map<string, number>();

  add(name: string, index: number): void {
    const list = this.lists.get(name);
    if (list) list.push(index);
    else this.lists.set(name, [index]);
  }

  takeFirst(name: string, taken: Uint8Array): number {
    const list = this.lists.get(name);
    if (!list) return -1;
    let head = this.heads.get(name) ?? 0;
    while (head < list.length && taken[list[head] as number]) head++;
    if (head === list.length) {
      this.heads.set(name, head);
      return -1;
    }
    const index = list[head] as number;
    taken[index] = 1;
    this.heads.set(name, head + 1);
    return index;
  }
}

function notebookText(state: JournalState, slug: string): string | undefined {
  return memberText(state.notebooks, slug);
}

function withFiled(state: JournalState, filed: readonly FiledKey[]): JournalState {
  return filed === state.filed ? state : { ...state, filed };
}

function unchanged(state: JournalState): UpdateResult {
  return { state, updated: false };
}

function updateOpenClipInPlace(
  state: JournalState,
  dateKey: string,
  previous: Clip | null,
  next: Clip | null,
): UpdateResult {
  if (!next || !previous) return unchanged(state);
  if (previous.tokenStart !== next.tokenStart || previous.slug !== next.slug) {
    return unchanged(state);
  }
  if (previous.text === next.text) return unchanged(state);
  const previousKey = makeFiledKey(dateKey, previous.slug, previous.text);
  const at = dayKeys(state.filed, dateKey).indexOf(previousKey);
  if (at === -1) return unchanged(state);
  const notebook = replaceLastEntry(
    notebookText(state, next.slug) ?? '',
    dateKey,
    previous.text,
    next.text,
  );
  const nextKey = makeFiledKey(dateKey, next.slug, next.text);
  const filed = withDayKeysReplaced(state.filed, dateKey, () => [at], nextKey);
  return { state: withFiled(writeNotebook(state, next.slug, notebook), filed), updated: true };
}

/**
 * A filed open clip edited where it stands: when the open clip before and after the edit start
 * at the same token with the same keyword, their texts differ and the earlier text is filed, its
 * entry is replaced by the new text's entry and the first equal key by the new key. The notebook
 * is written even when the entry was not found, which creates an absent notebook empty.
 */
export function updateEditedOpenClip(
  state: JournalState,
  dateKey: string,
  previousText: string,
  nextText: string,
): UpdateResult {
  if (previousText === nextText) return unchanged(state);
  return updateOpenClipInPlace(
    state,
    dateKey,
    dayClips(previousText, state.keywords).open,
    dayClips(nextText, state.keywords).open,
  );
}

function extendFiledOpen(state: JournalState, dateKey: string, day: DayClips): UpdateResult {
  const open = day.open;
  if (!open) return unchanged(state);
  const versions = filedVersionsOf(open, state.filed, dateKey).filter(
    (pair) => pair.text !== open.text,
  );
  if (versions.length === 0) return unchanged(state);
  // A key that a closed clip of the day with the same text stands for belongs to that clip, not
  // to an earlier version of the open clip. Taking it over would replace that clip's entry, and
  // each commit would append it again and the next take it over again.
  const spare = new Map<string, number>();
  for (const pair of versions) spare.set(pair.text, (spare.get(pair.text) ?? 0) + 1);
  for (const clip of day.closed) {
    if (clip.slug === open.slug && spare.has(clip.text)) {
      spare.set(clip.text, (spare.get(clip.text) ?? 0) - 1);
    }
  }
  const base = versions.findLast((pair) => (spare.get(pair.text) ?? 0) > 0);
  if (!base) return unchanged(state);
  const notebook = replaceLastEntry(
    notebookText(state, open.slug) ?? '',
    dateKey,
    base.text,
    open.text,
  );
  const fromKey = makeFiledKey(dateKey, base.slug, base.text);
  const toKey = makeFiledKey(dateKey, open.slug, open.text);
  const count = spare.get(base.text) ?? 0;
  const filed = withDayKeysReplaced(
    state.filed,
    dateKey,
    (keys) => lastIndexesOf(keys, fromKey, count),
    toKey,
  );
  return { state: withFiled(writeNotebook(state, open.slug, notebook), filed), updated: true };
}

/** The indexes of the last count elements equal to the key, or of all when there are fewer. */
function lastIndexesOf(keys: readonly FiledKey[], key: FiledKey, count: number): number[] {
  const indexes: number[] = [];
  for (let i = keys.length - 1; i >= 0 && indexes.length < count; i--) {
    if (keys[i] === key) indexes.push(i);
  }
  return indexes;
}

/** The indexes of every element equal to the key. */
function indexesOf(keys: readonly FiledKey[], key: FiledKey): number[] {
  const indexes: number[] = [];
  keys.forEach((element, i) => {
    if (element === key) indexes.push(i);
  });
  return indexes;
}

/**
 * An open clip that continues a filed text of the same day and keyword by whole lines takes over
 * that filing: the entry of the last such filed text is replaced by the open clip's entry, and
 * that text's keys become the open clip's key. Keys that closed clips of the day with the same
 * text stand for (one per such clip) stay theirs: only the keys beyond those are taken, the last
 * ones first, and a text with none beyond those is not taken at all.
 */
export function extendFiledOpenClip(
  state: JournalState,
  dateKey: string,
  dayText: string,
): UpdateResult {
  return extendFiledOpen(state, dateKey, dayClips(dayText, state.keywords));
}

/**
 * The entries and keys of filed clips follow their edits: each edited clip's entry is replaced
 * (or appended again when it is missing from a notebook that is not blank), and every key of the
 * old text becomes the key of the new text, whether or not the notebook changed.
 */
export function applyClipEdits(
  state: JournalState,
  dateKey: string,
  edits: readonly ClipEdit[],
): UpdateResult {
  let next = state;
  let updated = false;
  for (const { from, to } of edits) {
    const current = notebookText(next, to.slug) ?? '';
    const notebook = replaceOrAppendEntry(current, dateKey, from.text, to.text);
    if (notebook !== current) {
      next = writeNotebook(next, to.slug, notebook);
      updated = true;
    }
    const fromKey = makeFiledKey(dateKey, from.slug, from.text);
    const toKey = makeFiledKey(dateKey, to.slug, to.text);
    if (fromKey !== toKey) {
      const filed = withDayKeysReplaced(
        next.filed,
        dateKey,
        (keys) => indexesOf(keys, fromKey),
        toKey,
      );
      next = withFiled(next, filed);
    }
  }
  return { state: next, updated };
}

/**
 * New clips are filed: each fresh clip whose key the filed list holds fewer times than the day
 * has such clips gets its key and an entry appended to its notebook, without searching the
 * notebook first. With fill, every current clip that lacks a key then gets one, and no notebook
 * changes for those.
 */
export function fileFreshClips(
  state: JournalState,
  dateKey: string,
  current: readonly ClipText[],
  fresh: readonly ClipText[],
  fill: boolean,
): AppendResult {
  if (fresh.length === 0 && (!fill || current.length === 0)) return { state, appended: false };
  if (fresh.length === 0 && isKnownFilled(state.filed, dateKey, current)) {
    return { state, appended: false };
  }
  const wanted = new ClipCounts();
  for (const clip of current) wanted.add(clip.slug, clip.text);
  const held = heldCounts(state.filed, dateKey, wanted);

  let next = state;
  const added: FiledKey[] = [];
  let appended = false;
  const addKey = (clip: ClipText): void => {
    added.push(makeFiledKey(dateKey, clip.slug, clip.text));
    held.add(clip.slug, clip.text);
  };
  for (const clip of fresh) {
    if (held.get(clip.slug, clip.text) >= wanted.get(clip.slug, clip.text)) continue;
    addKey(clip);
    next = writeNotebook(
      next,
      clip.slug,
      appendEntry(notebookText(next, clip.slug), dateKey, clip.text),
    );
    appended = true;
  }
  if (fill) {
    for (const clip of current) {
      const target = wanted.get(clip.slug, clip.text);
      while (held.get(clip.slug, clip.text) < target) addKey(clip);
    }
  }
  next = withFiled(next, withDayKeysAppended(next.filed, dateKey, added));
  if (fill) lastFilled = { filed: next.filed, dateKey, clips: current };
  return { state: next, appended };
}

// The last day whose clips were given keys, with the filed list that then held a key for each.
// Filling depends on nothing else, so a later call need only look at what differs from then.
let lastFilled: {
  readonly filed: readonly FiledKey[];
  readonly dateKey: string;
  readonly clips: readonly ClipText[];
} | null = null;

/**
 * Whether the filed list certainly holds a key of the day for each of the clips, as many times as
 * the clips hold it, judged from the last list and clips known to: a clip kind can only come up
 * short when the clips gained one of it or the list lost one of its keys, and only those are
 * counted. False when that cannot be told cheaply.
 */
function isKnownFilled(
  filed: readonly FiledKey[],
  dateKey: string,
  clips: readonly ClipText[],
): boolean {
  const known = lastFilled;
  if (known?.dateKey !== dateKey || known.filed.length !== filed.length) return false;
  const suspects: ClipText[] = [];
  if (known.filed !== filed) {
    // A list made from the known one by changing a few of its keys need only be compared there.
    const places = changedPlaces(known.filed, filed) ?? filed.keys();
    for (const i of places) {
      const lost = known.filed[i] as FiledKey;
      if (lost === filed[i]) continue;
      const clip = filedClipsOfDay([lost], dateKey)[0];
      if (clip) suspects.push(clip);
      if (suspects.length > 8) return false;
    }
  }
  // The clips that differ from the known ones, between their common start and common end.
  const before = known.clips;
  let start = 0;
  while (
    start < clips.length &&
    start < before.length &&
    sameClip(clips[start] as ClipText, before[start] as ClipText)
  ) {
    start++;
  }
  let end = 0;
  while (
    end < clips.length - start &&
    end < before.length - start &&
    sameClip(clips[clips.length - 1 - end] as ClipText, before[before.length - 1 - end] as ClipText)
  ) {
    end++;
  }
  if (clips.length - start - end > 8) return false;
  suspects.push(...clips.slice(start, clips.length - end));
  const keys = dayKeys(filed, dateKey);
  for (const suspect of suspects) {
    const key = makeFiledKey(dateKey, suspect.slug, suspect.text);
    const wanted = clips.filter((clip) => sameClip(clip, suspect)).length;
    if (countKey(keys, key) < wanted) return false;
  }
  lastFilled = { filed, dateKey, clips };
  return true;
}

/** Numbers of clips by keyword and text. */
class ClipCounts {
  private readonly bySlug = new Map<string, Map<string, number>>();

  get(slug: string, text: string): number {
    return this.bySlug.get(slug)?.get(text) ?? 0;
  }

  has(slug: string, text: string): boolean {
    return this.bySlug.get(slug)?.has(text) ?? false;
  }

  hasSlug(slug: string): boolean {
    return this.bySlug.has(slug);
  }

  add(slug: string, text: string): void {
    let texts = this.bySlug.get(slug);
    if (!texts) this.bySlug.set(slug, (texts = new Map<string, number>()));
    texts.set(text, (texts.get(text) ?? 0) + 1);
  }
}

/** How many keys of the day the filed list holds for each clip that is counted in `of`. */
function heldCounts(filed: readonly FiledKey[], dateKey: string, of: ClipCounts): ClipCounts {
  const prefix = dateKey + '\n';
  const held = new ClipCounts();
  for (const key of dayKeys(filed, dateKey)) {
    const slugEnd = key.indexOf('\n', prefix.length);
    if (slugEnd === -1) continue;
    const slug = key.slice(prefix.length, slugEnd);
    if (!of.hasSlug(slug)) continue;
    const text = key.slice(slugEnd + 1);
    if (of.has(slug, text)) held.add(slug, text);
  }
  return held;
}

/**
 * Entries that vanished from a notebook come back: for each clip whose notebook is not blank
 * and lacks its entry, the entry is appended again and the clip's key added when the filed list
 * has none. A blank notebook is left as the user emptied it.
 */
export function restoreMissingEntries(
  state: JournalState,
  dateKey: string,
  clips: readonly ClipText[],
): AppendResult {
  let next = state;
  let filed: FiledKey[] | null = null;
  let appended = false;
  for (const clip of clips) {
    const notebook = notebookText(next, clip.slug) ?? '';
    if (isBlank(notebook) || containsEntry(notebook, dateKey, clip.text)) continue;
    next = writeNotebook(next, clip.slug, appendEntry(notebook, dateKey, clip.text));
    const key = makeFiledKey(dateKey, clip.slug, clip.text);
    const keys: readonly FiledKey[] = filed ?? next.filed;
    if (!keys.includes(key)) (filed ??= [...next.filed]).push(key);
    appended = true;
  }
  if (!appended) return { state, appended };
  return { state: filed ? withFiled(next, filed) : next, appended };
}

/**
 * The journal after an edit of a day from the previous to the new text: the day takes the new
 * text (or is removed when it is blank), a filed open clip carries its entry along, edited filed
 * clips update their entries, clips that have just been closed are filed, and every closed clip
 * of the day has a key. The open clip itself is filed only by a commit.
 */
export function applyJournalWithFiling(
  state: JournalState,
  dateKey: string,
  previousText: string,
  nextText: string,
): JournalState {
  const keywords = state.keywords;
  const before = dayClips(previousText, keywords);
  const after = previousText === nextText ? before : dayClips(nextText, keywords);

  const s1 = applyJournal(state, dateKey, nextText);
  const s2 =
    previousText === nextText
      ? s1
      : updateOpenClipInPlace(s1, dateKey, before.open, after.open).state;
  const s3 = extendFiledOpen(s2, dateKey, after).state;
  const previous = previousClips(before.closed, filedVersionsOf(before.open, s3.filed, dateKey));
  const { fresh, edits } = diffClips(previous, after.closed);
  const s4 = applyClipEdits(s3, dateKey, edits).state;
  return fileFreshClips(s4, dateKey, after.closed, fresh, true).state;
}

/**
 * The journal after its day is committed (the user leaves it): every clip of the day with text is
 * filed, the open one included; an open clip that was filed carries its entry along; entries that
 * vanished from notebooks that are not blank are appended again. Reports whether any notebook
 * entry was filed, changed or restored.
 */
export function applyOpenClipFiling(
  state: JournalState,
  dateKey: string,
  dayText: string,
): FilingResult {
  const day = dayClips(dayText, state.keywords);
  const r1 = extendFiledOpen(state, dateKey, day);
  const all = day.all.filter((clip) => !isBlank(clip.text));
  const previous = previousClips(day.closed, filedVersionsOf(day.open, r1.state.filed, dateKey));
  const { fresh, edits } = diffClips(previous, all);
  const r2 = applyClipEdits(r1.state, dateKey, edits);
  const r3 = fileFreshClips(r2.state, dateKey, all, fresh, false);
  const r4 = restoreMissingEntries(r3.state, dateKey, all);
  return {
    state: r4.state,
    filedNew: r3.appended || r1.updated || r2.updated || r4.appended,
  };
}

/**
 * The journal after every day is committed, oldest name first, as before the window closes.
 * Reports whether any commit filed, changed or restored an entry.
 */
export function applyAllOpenClipFiling(state: JournalState): FilingResult {
  const names = memberNames(state.journals).sort();
  let next = state;
  let filedNew = false;
  for (const name of names) {
    const text = memberText(state.journals, name) ?? '';
    if (text === '') continue;
    const result = applyOpenClipFiling(next, name, text);
    next = result.state;
    filedNew ||= result.filedNew;
  }
  return { state: next, filedNew };
}
