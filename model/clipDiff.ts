/**
 * The clip diff: how the clips of a day after an edit relate to those before it (the same, edited
 * or fresh), and which filed texts the day's open clip stands for.
 */
import { clipsOf } from './clipCache';
import { isClosedClip, makeFiledKey, type Clip, type ClipText, type FiledKey } from './clips';
import { dayKeys } from './dayKeys';
import { isBlank } from './state';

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

/** Whether text a is text b continued by whole lines: equal, or b followed by a line feed. */
export function extendsByLines(a: string, b: string): boolean {
  return a === b || (a.length > b.length && a.charCodeAt(b.length) === 0x0a && a.startsWith(b));
}

/** The clips of a text found once, with its closed clips and its open clip. */
export interface DayClips {
  readonly all: readonly Clip[];
  readonly closed: readonly Clip[];
  readonly open: Clip | null;
}

/** The clips of a day's text, its closed clips and its open clip (one with text at its end). */
export function dayClips(text: string, keywords: readonly string[]): DayClips {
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
export function filedVersionsOf(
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

/** Whether two clips have the same keyword and text. */
export function sameClip(a: ClipText, b: ClipText): boolean {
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
