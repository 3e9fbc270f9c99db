import { changeKindOf, type TextSelection } from './history';
import type { ProposedEdit } from './proposedEdit';

/** The kinds of input that remove text before an empty selection. */
const BACKWARD = new Set([
  'deleteContentBackward',
  'deleteWordBackward',
  'deleteSoftLineBackward',
  'deleteHardLineBackward',
  'deleteByDrag',
]);
/** The kinds of input that remove text after an empty selection. */
const FORWARD = new Set([
  'deleteContentForward',
  'deleteWordForward',
  'deleteSoftLineForward',
  'deleteHardLineForward',
]);

/** The length of the character that ends at a position (two for a surrogate pair). */
function charBefore(text: string, at: number): number {
  const code = text.charCodeAt(at - 1);
  return at >= 2 && code >= 0xdc00 && code <= 0xdfff ? 2 : 1;
}

/** The length of the character that starts at a position (two for a surrogate pair). */
function charAfter(text: string, at: number): number {
  const code = text.charCodeAt(at);
  return code >= 0xd800 && code <= 0xdbff && at + 1 < text.length ? 2 : 1;
}

/**
 * The edit the engine is about to make for an input it announced, as far as it can be known
 * before it happens: the selection is replaced by the input's text, or an empty selection loses
 * at least the character before or after it. Word and line deletions may reach further; their
 * whole stretch is judged again once the engine has made them. Null when nothing can be said
 * beforehand (a composition, whose text the input method may still change).
 */
export function nativeEditBefore(
  text: string,
  selection: TextSelection,
  inputType: string,
  data: string | null,
): ProposedEdit | null {
  if (inputType === 'insertCompositionText') return null;
  let from = Math.min(selection.start, selection.end);
  let to = Math.max(selection.start, selection.end);
  const deletes = inputType.startsWith('delete');
  if (from === to && BACKWARD.has(inputType)) from = Math.max(0, from - charBefore(text, from));
  else if (from === to && FORWARD.has(inputType))
    to = Math.min(text.length, to + charAfter(text, to));
  const insert = deletes
    ? ''
    : inputType === 'insertLineBreak' || inputType === 'insertParagraph'
      ? '\n'
      : (data ?? '');
  const caret = from + insert.length;
  return {
    from,
    to,
    insert,
    before: selection,
    selection: { start: caret, end: caret },
    inputType,
    kind: changeKindOf(inputType),
  };
}
