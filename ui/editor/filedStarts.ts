import { filedClipStarts, type Clip, type FiledKey } from '../../model/clips';

interface Entry {
  readonly date: string;
  readonly clips: readonly Clip[];
  readonly filed: readonly FiledKey[];
  readonly starts: ReadonlySet<number>;
}

let last: Entry | undefined;

/** Whether two clip lists name the same keywords and texts in the same order. */
function sameClipTexts(a: readonly Clip[], b: readonly Clip[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i]!.slug !== b[i]!.slug || a[i]!.text !== b[i]!.text) return false;
  }
  return true;
}

/**
 * The token starts of the day's filed clips, as `filedClipStarts` gives them. Which clips a filed
 * list marks depends only on the keywords and texts of the clips in order, so after an edit that
 * changed none of them (typing outside every clip) the marked clips are the same ones, found at
 * their new places, and the filed list is not searched again.
 */
export function filedStartsOf(
  date: string,
  clips: readonly Clip[],
  filed: readonly FiledKey[],
): ReadonlySet<number> {
  const previous = last;
  if (
    previous !== undefined &&
    previous.clips === clips &&
    previous.date === date &&
    previous.filed === filed
  ) {
    return previous.starts;
  }
  let starts: ReadonlySet<number>;
  if (
    previous !== undefined &&
    previous.date === date &&
    previous.filed === filed &&
    sameClipTexts(previous.clips, clips)
  ) {
    const moved = new Set<number>();
    previous.clips.forEach((clip, i) => {
      if (previous.starts.has(clip.tokenStart)) moved.add(clips[i]!.tokenStart);
    });
    starts = moved;
  } else {
    starts = filedClipStarts(date, clips, filed);
  }
  last = { date, clips, filed, starts };
  return starts;
}
