import { useMemo } from 'react';
import { findSlashTrigger, type Clip, type FiledKey, type SlashTrigger } from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import { filedStartsOf } from './filedStarts';
import { editingNoteAfter, highlightRuns, highlightSegments } from './highlight';
import { layerChunks, type LayerChunk } from './layerChunks';
import { inLockedClip, lockedClipsOf } from './protection';

/** The keyword menu's trigger at a caret, unless its slash lies in a locked clip. */
export function triggerAt(
  text: string,
  caret: number,
  locked: readonly Clip[],
): SlashTrigger | null {
  const trigger = findSlashTrigger(text, caret);
  return trigger !== null && !inLockedClip(trigger.slashIndex, locked) ? trigger : null;
}

/** What the editor derives from the day's text and its filed keys, as drawn now. */
export interface DayView {
  readonly text: string;
  readonly clips: readonly Clip[];
  readonly filed: readonly FiledKey[];
  readonly filedStarts: ReadonlySet<number>;
  readonly locked: readonly Clip[];
  readonly lockedStarts: ReadonlySet<number>;
  readonly editingStart: number | null;
  readonly trigger: SlashTrigger | null;
  readonly chunks: readonly LayerChunk[];
}

/**
 * The day's clips, which of them are filed and locked, the keyword menu's trigger at the caret
 * and the layer's blocks, each worked out again only when its own sources change.
 */
export function useDayView(
  date: string,
  text: string,
  keywords: readonly string[],
  filed: readonly FiledKey[],
  caret: number,
  editingStart: number | null,
): DayView {
  const clips = useMemo(() => clipsOf(text, keywords), [text, keywords]);
  const filedStarts = useMemo(() => filedStartsOf(date, clips, filed), [date, clips, filed]);
  const locked = useMemo(
    () => lockedClipsOf(clips, filedStarts, editingStart),
    [clips, filedStarts, editingStart],
  );
  const lockedStarts = useMemo(() => new Set(locked.map((clip) => clip.tokenStart)), [locked]);
  const trigger = useMemo(() => triggerAt(text, caret, locked), [text, caret, locked]);
  const slashIndex = trigger?.slashIndex ?? -1;
  const query = trigger?.query ?? '';
  const chunks = useMemo(() => {
    const shown = slashIndex === -1 ? null : { slashIndex, query };
    const segments = highlightSegments(clips, lockedStarts, editingStart, shown);
    const runs = highlightRuns(text.length, segments);
    return layerChunks(text, runs, editingNoteAfter(runs, clips, editingStart));
  }, [text, clips, lockedStarts, editingStart, slashIndex, query]);
  return { text, clips, filed, filedStarts, locked, lockedStarts, editingStart, trigger, chunks };
}
