import { findClips, type Clip } from './clips';
import { lowerBound, textChange } from './textChange';

interface Entry {
  readonly text: string;
  readonly keywords: readonly string[];
  readonly clips: readonly Clip[];
}

/** How many recent texts keep their clips: the old and new text of a change, and spares. */
const SIZE = 4;
const recent: Entry[] = [];

function lineStartOf(text: string, position: number): number {
  return text.lastIndexOf('\n', position - 1) + 1;
}

function shifted(clip: Clip, by: number): Clip {
  return by === 0
    ? clip
    : {
        // Named one by one, not spread: a keystroke moves every clip after it.
        slug: clip.slug,
        text: clip.text,
        tokenStart: clip.tokenStart + by,
        tokenEnd: clip.tokenEnd + by,
        contentStart: clip.contentStart + by,
        contentEnd: clip.contentEnd + by,
      };
}

/**
 * The clips of a new text, found from the clips of an old text it was edited from by scanning
 * only around the change; the same list `findClips` gives for the new text. It rests on two
 * facts of the clip grammar: a line that starts with a registered token always starts a clip of
 * its own, whatever comes before it, and a clip never reaches past the next such line. So the
 * clips before the last registered token line wholly before the change stay as they are, the
 * clips from the first registered token line wholly after it only move, and only the lines in
 * between are scanned again.
 */
export function clipsAfterEdit(
  oldText: string,
  oldClips: readonly Clip[],
  newText: string,
  keywords: readonly string[],
): Clip[] {
  const { prefix, suffix } = textChange(oldText, newText);
  const delta = newText.length - oldText.length;
  // The last clip whose token, with the character after it, lies in the unchanged start.
  const head = lowerBound(oldClips, prefix, (clip) => clip.tokenEnd) - 1;
  const windowStart = head < 0 ? 0 : lineStartOf(oldText, oldClips[head]!.tokenStart);
  // The first clip whose whole line, with the line feed before it, lies in the unchanged end.
  const unchangedEnd = oldText.length - suffix;
  let tail = lowerBound(oldClips, unchangedEnd + 1, (clip) => clip.tokenStart);
  while (
    tail < oldClips.length &&
    lineStartOf(oldText, oldClips[tail]!.tokenStart) - 1 < unchangedEnd
  ) {
    tail++;
  }
  const windowEnd =
    tail < oldClips.length
      ? lineStartOf(oldText, oldClips[tail]!.tokenStart) + delta
      : newText.length;
  const clips = oldClips.slice(0, Math.max(0, head));
  for (const clip of findClips(newText.slice(windowStart, windowEnd), keywords)) {
    clips.push(shifted(clip, windowStart));
  }
  for (let i = tail; i < oldClips.length; i++) clips.push(shifted(oldClips[i]!, delta));
  return clips;
}

/**
 * The clips of a text for a keyword list, as `findClips` gives them, remembered for the last few
 * texts. A text edited from a remembered one is scanned only around the change, so a keystroke
 * in a long day costs little more than the lines it touched.
 */
export function clipsOf(text: string, keywords: readonly string[]): readonly Clip[] {
  let base: Entry | undefined;
  for (const entry of recent) {
    if (entry.keywords !== keywords) continue;
    if (entry.text === text) return entry.clips;
    base ??= entry;
  }
  const clips =
    base === undefined
      ? findClips(text, keywords)
      : clipsAfterEdit(base.text, base.clips, text, keywords);
  recent.unshift({ text, keywords, clips });
  if (recent.length > SIZE) recent.pop();
  return clips;
}
