import { isInClip, type Clip } from '../../model/clips';
import { textChange } from '../../model/textChange';

/** The kinds of edit that remove the character before an empty selection. */
const BACKWARD_KINDS: ReadonlySet<string> = new Set([
  'deleteContentBackward',
  'deleteWordBackward',
  'deleteSoftLineBackward',
  'deleteByDrag',
]);

/**
 * The clips of a day that refuse edits: the filed ones (their token starts are among the filed
 * starts) except the clip in editing.
 */
export function lockedClipsOf(
  clips: readonly Clip[],
  filedStarts: ReadonlySet<number>,
  editingStart: number | null,
): Clip[] {
  if (filedStarts.size === 0) return [];
  return clips.filter(
    (clip) => filedStarts.has(clip.tokenStart) && clip.tokenStart !== editingStart,
  );
}

/**
 * Whether an edit of the given kind over the selection would touch a locked clip. An empty
 * selection right before a clip's slash may still delete backwards; one right after the clip's
 * last character may not delete forwards; nothing may be typed anywhere from the slash to the end
 * of the clip. A selection that overlaps a clip refuses every kind.
 */
export function editRefused(
  start: number,
  end: number,
  kind: string,
  locked: readonly Clip[],
): boolean {
  const lo = Math.min(start, end);
  const hi = Math.max(start, end);
  return locked.some((clip) => {
    if (lo !== hi) return lo < clip.contentEnd && hi > clip.tokenStart;
    if (BACKWARD_KINDS.has(kind)) return clip.tokenStart < lo && lo <= clip.contentEnd;
    return clip.tokenStart <= lo && lo <= clip.contentEnd;
  });
}

/** Whether the position lies inside one of the locked clips, both ends included. */
export function inLockedClip(position: number, locked: readonly Clip[]): boolean {
  return locked.some((clip) => isInClip(position, clip));
}

/**
 * Whether a change from the old text to the new keeps every locked clip whole: each locked clip's
 * source, from its slash to the end of its content, must be found again as the source of a clip
 * of the new text, each new clip standing for at most one old one. Text may move around a locked
 * clip, and the clip itself may move.
 */
export function lockedClipsIntact(
  oldText: string,
  newText: string,
  newClips: readonly Clip[],
  locked: readonly Clip[],
): boolean {
  if (locked.length === 0) return true;
  return (
    untouchedByChange(oldText, newText, newClips, locked) ||
    sourcesSurvive(oldText, newText, newClips, locked)
  );
}

/**
 * Whether every locked clip lies wholly outside the changed stretch and is found again, source
 * for source, at its moved place in the new text. Each then has its own new clip, so the change
 * keeps them all; when this cannot tell, the full comparison decides.
 */
function untouchedByChange(
  oldText: string,
  newText: string,
  newClips: readonly Clip[],
  locked: readonly Clip[],
): boolean {
  const { prefix, suffix } = textChange(oldText, newText);
  const unchangedEnd = oldText.length - suffix;
  const delta = newText.length - oldText.length;
  // Both lists are in text order and the moved places keep that order, so one walk suffices.
  let next = 0;
  return locked.every((clip) => {
    let moved: number;
    if (clip.contentEnd < prefix) moved = clip.tokenStart;
    else if (clip.tokenStart >= unchangedEnd) moved = clip.tokenStart + delta;
    else return false;
    while (next < newClips.length && newClips[next]!.tokenStart < moved) next++;
    const found = newClips[next];
    // A clip wholly inside the unchanged start or end has the same characters in both texts,
    // so the same extent means the same source.
    return (
      found !== undefined &&
      found.tokenStart === moved &&
      found.contentEnd - found.tokenStart === clip.contentEnd - clip.tokenStart
    );
  });
}

/** The full comparison: the sources of the new clips, as a multiset, hold every locked one. */
function sourcesSurvive(
  oldText: string,
  newText: string,
  newClips: readonly Clip[],
  locked: readonly Clip[],
): boolean {
  const sources = new Map<string, number>();
  for (const clip of newClips) {
    const source = newText.slice(clip.tokenStart, clip.contentEnd);
    sources.set(source, (sources.get(source) ?? 0) + 1);
  }
  for (const clip of locked) {
    const source = oldText.slice(clip.tokenStart, clip.contentEnd);
    if (source === '') continue;
    const count = sources.get(source) ?? 0;
    if (count === 0) return false;
    sources.set(source, count - 1);
  }
  return true;
}

/** The clip whose token starts at the position, or else the first clip that holds it. */
export function clipForEditingStart(clips: readonly Clip[], start: number): Clip | undefined {
  return clips.find((clip) => clip.tokenStart === start) ?? clips.find((c) => isInClip(start, c));
}

/**
 * Where the clip in editing is after a change of the text: the new clip of the same keyword
 * nearest to where it was (of any keyword when none has it), or, when the old text had no clip
 * there, the first new clip holding the old start. Null ends editing.
 */
export function relocateEditingClip(
  oldClips: readonly Clip[],
  newClips: readonly Clip[],
  start: number,
): number | null {
  if (newClips.length === 0) return null;
  const old = clipForEditingStart(oldClips, start);
  if (old === undefined) {
    return newClips.find((clip) => isInClip(start, clip))?.tokenStart ?? null;
  }
  const sameSlug = newClips.filter((clip) => clip.slug === old.slug);
  const candidates = sameSlug.length > 0 ? sameSlug : newClips;
  let best = candidates[0]!;
  for (const clip of candidates) {
    if (Math.abs(clip.tokenStart - old.tokenStart) < Math.abs(best.tokenStart - old.tokenStart)) {
      best = clip;
    }
  }
  return best.tokenStart;
}

/**
 * Whether the clip in editing stays in editing for a selection from a to b: it does while the
 * selection touches the clip (from its slash to the end of its content, both ends included).
 */
export function keepsEditing(
  clips: readonly Clip[],
  editingStart: number,
  a: number,
  b: number,
): boolean {
  const clip = clipForEditingStart(clips, editingStart);
  if (clip === undefined) return false;
  return Math.min(a, b) <= clip.contentEnd && Math.max(a, b) >= clip.tokenStart;
}
