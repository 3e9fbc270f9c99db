/** What Enter does in the journal: nothing special, stay in the clip, or leave it. */
export type EnterAction = 'ignore' | 'continue' | 'leave';

/** The key of a key-down event with its modifier keys. */
export interface KeyPress {
  readonly key: string;
  readonly shiftKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
}

/**
 * The meaning of a key press for the clip keys. Enter stays inside the clip at the selection
 * start (`continue`), Shift+Enter leaves it (`leave`), Ctrl or Meta with Enter always continues,
 * and Alt+Enter, Enter under an open keyword menu and Enter outside any clip are plain keys
 * (`ignore`). Every other key is `ignore` too.
 */
export function enterAction(
  press: KeyPress,
  hasTrigger: boolean,
  clipAtStart: boolean,
): EnterAction {
  if (press.key !== 'Enter') return 'ignore';
  if (press.altKey) return 'ignore';
  if (hasTrigger) return 'ignore';
  if (press.ctrlKey || press.metaKey) return 'continue';
  if (!clipAtStart) return 'ignore';
  return press.shiftKey ? 'leave' : 'continue';
}
