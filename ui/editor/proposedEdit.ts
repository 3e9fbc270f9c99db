import type { FilingEffect } from '../../model/filingEffect';
import { textChange } from '../../model/textChange';
import type { ChangeKind, TextSelection } from './history';

/**
 * One change of the day's text, described before it happens: the stretch from `from` to `to` of
 * the text is replaced by `insert`, and the selection afterwards is `selection`. `before` is the
 * selection the change was asked for, and `inputType` the kind of input in the engine's words
 * (`insertText`, `deleteContentBackward`…), which decide, with the replaced stretch, whether the
 * change may touch a filed clip. `kind` says how the change joins the undo history ('history'
 * for an undo or redo, which has moved the history itself). `takeBack` names the filing effects
 * of earlier changes that this one takes back (an undo, or the end of a clip deleted key by key).
 */
export interface ProposedEdit {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
  readonly before: TextSelection;
  readonly selection: TextSelection;
  readonly inputType: string;
  readonly kind: ChangeKind | 'history';
  readonly takeBack?: EditTakeBack;
}

/** Filing effects an edit takes back, newest first, and whether the edit is then filed again. */
export interface EditTakeBack {
  readonly effects: readonly FilingEffect[];
  readonly refile: boolean;
}

/** The text after the edit. */
export function editedText(text: string, edit: ProposedEdit): string {
  return text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
}

/**
 * The edit that turns the old text into the next one, replacing at least the stretch `cover` of
 * the old text (by default the selection it was asked for), so that the stretch it names is the
 * whole stretch the change replaced, not only the part whose characters differ. With `cover`
 * null it names only the differing part.
 */
export function editBetween(
  old: string,
  next: string,
  fields: Omit<ProposedEdit, 'from' | 'to' | 'insert'>,
  cover: TextSelection | null = fields.before,
): ProposedEdit {
  const { prefix, suffix } = textChange(old, next);
  let from = prefix;
  let to = old.length - suffix;
  if (cover !== null) {
    // The characters outside the differing stretch are the same in both texts, so the replaced
    // stretch may be widened over them to the whole selection.
    from = Math.min(from, Math.max(0, Math.min(cover.start, cover.end)));
    to = Math.max(to, Math.min(old.length, Math.max(cover.start, cover.end)));
  }
  return { ...fields, from, to, insert: next.slice(from, next.length - (old.length - to)) };
}

/** Whether the edit changes nothing in the text. */
export function changesNothing(text: string, edit: ProposedEdit): boolean {
  return (
    edit.to - edit.from === edit.insert.length && text.slice(edit.from, edit.to) === edit.insert
  );
}
