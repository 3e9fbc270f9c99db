import { isInClip, type Clip } from '../../model/clips';

/**
 * The token start of the clip that has just been filed while the caret stands in it, or null.
 * A clip typed above a line break already there counts as closed as soon as it has a word, so
 * the store files it while the user is still typing it; that clip then takes the following keys
 * as the clip in editing, and is locked once the caret leaves it. `before` and `after` are the
 * filed starts before and after the change; only a change that filed one more clip counts, so
 * clips that merely moved or were brought in from elsewhere stay locked.
 */
export function clipFiledUnderCaret(
  before: ReadonlySet<number>,
  after: ReadonlySet<number>,
  clips: readonly Clip[],
  caret: number,
): number | null {
  if (after.size <= before.size) return null;
  const clip = clips.find((candidate) => isInClip(caret, candidate));
  if (clip === undefined || before.has(clip.tokenStart) || !after.has(clip.tokenStart)) {
    return null;
  }
  return clip.tokenStart;
}
