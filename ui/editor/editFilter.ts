import type { Clip } from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import { editedText, type ProposedEdit } from './proposedEdit';
import { editRefused, lockedClipsIntact } from './protection';

/** Why an edit did not happen, and where to say so. */
export interface Refusal {
  /** The text position the message points at. */
  readonly at: number;
  readonly message: string;
}

/** Said at a filed clip when an edit inside it was refused. */
export const LOCKED_CLIP_TIP = 'double click to edit.';

/** Said when a refused edit covered more than one filed clip, or text beside one. */
export const PROTECTED_CLIPS_MESSAGE = 'Filed clips are protected. Double-click one to edit it.';

/** The shape of the edit filter, which the editor's tests can weaken to show what it guards. */
export type EditFilter = (
  text: string,
  edit: ProposedEdit,
  locked: readonly Clip[],
  keywords: readonly string[],
  options?: { readonly rangeOnly?: boolean },
) => Refusal | null;

/** Whether the edit only puts line feeds right after a clip, which leaves the clip as it is. */
function onlyLineFeedsAfter(edit: ProposedEdit, clip: Clip): boolean {
  return edit.from === edit.to && edit.from === clip.contentEnd && /^\n+$/.test(edit.insert);
}

/** Whether the edit's replaced stretch, or its insertion point, touches the clip. */
function touches(edit: ProposedEdit, clip: Clip): boolean {
  if (edit.from === edit.to) {
    return (
      clip.tokenStart <= edit.from &&
      edit.from <= clip.contentEnd &&
      !onlyLineFeedsAfter(edit, clip)
    );
  }
  return edit.from < clip.contentEnd && edit.to > clip.tokenStart;
}

/**
 * Whether a proposed edit of the text may happen, given the locked (filed, not in editing)
 * clips: null when it may, else why not. It is refused when the whole stretch it replaces
 * touches a locked clip, when the refusal rule for its kind of input refuses it at the selection
 * it was asked for (a caret right after a clip may not delete forwards, one right before it may
 * delete backwards), or when the text it makes no longer holds every locked clip whole as a clip.
 * The answer never depends on which end of the selection is which. With `rangeOnly`, the text
 * it makes is not looked at (for an edit the engine is about to make, whose text is not known).
 */
export function filterEdit(
  text: string,
  edit: ProposedEdit,
  locked: readonly Clip[],
  keywords: readonly string[],
  { rangeOnly = false }: { readonly rangeOnly?: boolean } = {},
): Refusal | null {
  if (locked.length === 0) return null;
  const hit = locked.filter((clip) => touches(edit, clip));
  const { start, end } = edit.before;
  // A caret's own rule: right after a clip it may not delete forwards (a deletion elsewhere was
  // judged by its stretch above).
  const caretRefused =
    hit.length === 0 &&
    start === end &&
    edit.from === start &&
    edit.from !== edit.to &&
    editRefused(start, end, edit.inputType, locked);
  if (hit.length > 0 || caretRefused) return refusalFor(edit, hit);
  if (rangeOnly) return null;
  const next = editedText(text, edit);
  if (!lockedClipsIntact(text, next, clipsOf(next, keywords), locked)) return refusalFor(edit, []);
  return null;
}

/** The refusal of an edit that touched the given locked clips (none known: it broke one). */
function refusalFor(edit: ProposedEdit, hit: readonly Clip[]): Refusal {
  const at = Math.min(edit.before.start, edit.before.end);
  const inOne =
    hit.length === 1 && edit.from >= hit[0]!.tokenStart && edit.to <= hit[0]!.contentEnd;
  const single = hit.length === 0 ? edit.from === edit.to || edit.to - edit.from === 1 : inOne;
  return { at, message: single ? LOCKED_CLIP_TIP : PROTECTED_CLIPS_MESSAGE };
}
