import type { Clip, SlashTrigger } from '../../model/clips';

/** The kind of a styled stretch of the highlight layer. */
export type SegmentKind = 'token' | 'clip' | 'pending';

/** A styled stretch of the highlight layer, from `start` up to (not including) `end`. */
export interface HighlightSegment {
  readonly start: number;
  readonly end: number;
  readonly kind: SegmentKind;
  readonly locked: boolean;
  readonly editing: boolean;
  /** Token start of the clip the stretch belongs to; null for a pending slash. */
  readonly clipStart: number | null;
}

/** A run of the drawn text: plain when `className` is null. */
export interface HighlightRun {
  readonly start: number;
  readonly end: number;
  readonly className: string | null;
  /** Token start of the locked clip the run draws, for the hit test; null otherwise. */
  readonly lockedClip: number | null;
}

/**
 * The styled stretches of a day: each clip's token and, when it has any, its content, flagged as
 * locked or in editing; then the slash and query being typed as a pending stretch. Sorted by start
 * and end, with equal stretches in the order they were made.
 */
export function highlightSegments(
  clips: readonly Clip[],
  lockedStarts: ReadonlySet<number>,
  editingStart: number | null,
  trigger: SlashTrigger | null,
): HighlightSegment[] {
  const segments: HighlightSegment[] = [];
  for (const clip of clips) {
    const locked = lockedStarts.has(clip.tokenStart);
    const clipStart = clip.tokenStart;
    segments.push({
      start: clip.tokenStart,
      end: clip.tokenEnd,
      kind: 'token',
      locked,
      editing: false,
      clipStart,
    });
    if (clip.contentEnd > clip.contentStart) {
      segments.push({
        start: clip.contentStart,
        end: clip.contentEnd,
        kind: 'clip',
        locked,
        editing: clipStart === editingStart,
        clipStart,
      });
    }
  }
  if (trigger !== null) {
    segments.push({
      start: trigger.slashIndex,
      end: trigger.slashIndex + 1 + trigger.query.length,
      kind: 'pending',
      locked: false,
      editing: false,
      clipStart: null,
    });
  }
  // Clip segments come out of the clip list already in order; only the pending one may need to
  // move, and a stable sort keeps equal stretches in the order they were made.
  return trigger === null ? segments : segments.sort((a, b) => a.start - b.start || a.end - b.end);
}

/** The class names of styled runs by kind, then locked, then editing; made once. */
const CLASS_NAMES: Record<SegmentKind, readonly (readonly string[])[]> = {
  token: [
    ['token', 'token editing'],
    ['token locked', 'token locked editing'],
  ],
  clip: [
    ['clip', 'clip editing'],
    ['clip locked', 'clip locked editing'],
  ],
  pending: [
    ['pending', 'pending editing'],
    ['pending locked', 'pending locked editing'],
  ],
};

function segmentClass(segment: HighlightSegment): string {
  return CLASS_NAMES[segment.kind][segment.locked ? 1 : 0]![segment.editing ? 1 : 0]!;
}

/**
 * The runs that draw a text of the given length: plain runs between the segments and one styled
 * run per segment. Where segments overlap, the earlier one draws the shared stretch and the later
 * one only what lies beyond it.
 */
export function highlightRuns(
  length: number,
  segments: readonly HighlightSegment[],
): HighlightRun[] {
  const runs: HighlightRun[] = [];
  let cursor = 0;
  for (const segment of segments) {
    const from = Math.max(segment.start, cursor);
    if (from > cursor) runs.push({ start: cursor, end: from, className: null, lockedClip: null });
    if (segment.end > from) {
      runs.push({
        start: from,
        end: segment.end,
        className: segmentClass(segment),
        lockedClip: segment.locked ? segment.clipStart : null,
      });
      cursor = segment.end;
    }
  }
  if (cursor < length) runs.push({ start: cursor, end: length, className: null, lockedClip: null });
  return runs;
}

/**
 * The index of the run the "(in Editing)" note follows: the first run that ends where the clip in
 * editing ends, else the last run. -1 when no clip is in editing or it is not among the clips.
 */
export function editingNoteAfter(
  runs: readonly HighlightRun[],
  clips: readonly Clip[],
  editingStart: number | null,
): number {
  if (editingStart === null) return -1;
  const clip = clips.find((c) => c.tokenStart === editingStart);
  if (clip === undefined) return -1;
  const index = runs.findIndex((run) => run.end === clip.contentEnd);
  return index === -1 ? runs.length - 1 : index;
}
