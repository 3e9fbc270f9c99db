import { findClips, type Clip } from '../../model/clips';

interface Entry {
  readonly text: string;
  readonly keywords: readonly string[];
  readonly clips: readonly Clip[];
}

/** How many recent texts keep their clips: the old and new text of a change, and a spare. */
const SIZE = 4;
const recent: Entry[] = [];

/**
 * The clips of a text for a keyword list, as `findClips` gives them, remembered for the last few
 * texts: a keystroke's guard, relocation and drawing all ask for the same two texts, and a scan of
 * a long day is the costliest step of a keystroke.
 */
export function clipsOf(text: string, keywords: readonly string[]): readonly Clip[] {
  for (const entry of recent) {
    if (entry.keywords === keywords && entry.text === text) return entry.clips;
  }
  const clips = findClips(text, keywords);
  recent.unshift({ text, keywords, clips });
  if (recent.length > SIZE) recent.pop();
  return clips;
}
