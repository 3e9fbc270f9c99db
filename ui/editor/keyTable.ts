import type { Clip, SlashTrigger } from '../../model/clips';
import { isInClip } from '../../model/clips';
import { matchKeywords } from '../file-menu/matchKeywords';
import { activeIndexFor, menuKeyEffect, type ActiveItem } from '../file-menu/menuKeys';
import { dismissTrigger, pickKeyword } from '../file-menu/pickKeyword';
import {
  continueClip,
  leaveClip,
  leaveEmptyContinuation,
  type EditResult,
  type PrefixOf,
} from './clipKeys';
import { enterAction, type KeyPress } from './enterAction';
import { historyKeyOf, type ChangeKind, type TextSelection } from './history';
import { nativeEditBefore } from './nativeInput';
import { editBetween, type ProposedEdit } from './proposedEdit';

/** A key press as the key table reads it. */
export interface KeyEventLike extends KeyPress {
  readonly code: string;
}

/** What the key table needs to know of the editor when a key goes down. */
export interface KeyContext {
  readonly text: string;
  readonly selection: TextSelection;
  readonly clips: readonly Clip[];
  readonly locked: readonly Clip[];
  readonly keywords: readonly string[];
  /** The keyword menu's trigger at the caret, or null when the menu is closed. */
  readonly trigger: SlashTrigger | null;
  readonly active: ActiveItem;
  /** Escape was the key before: Tab moves the focus on instead of typing a tab. */
  readonly tabLeaves: boolean;
  /** The alignment blanks of a clip of the text. */
  readonly prefixOf: PrefixOf;
}

/**
 * What a key does: `native` leaves it to the engine (its typing still passes the edit filter
 * when the engine reports it); `edit` proposes an edit and swallows the key; `check` proposes the
 * edit the engine is about to make, only to refuse it early; `history` undoes or redoes; `menu`
 * moves the keyword menu's highlight; `escape` marks that the next Tab leaves the surface;
 * `swallow` does nothing at all.
 */
export type KeyOutcome =
  | { readonly type: 'native' }
  | { readonly type: 'edit'; readonly edit: ProposedEdit }
  | { readonly type: 'check'; readonly edit: ProposedEdit }
  | { readonly type: 'history'; readonly direction: 'undo' | 'redo' }
  | { readonly type: 'menu'; readonly index: number }
  | { readonly type: 'escape' }
  | { readonly type: 'swallow' };

const NATIVE: KeyOutcome = { type: 'native' };

/** Whether the key types one character (a letter, digit, blank or sign) rather than acting. */
function isCharacterKey(key: string): boolean {
  return key.length === 1 || (key.length === 2 && key.codePointAt(0)! > 0xffff);
}

/** The edit that shows a clip key's result, as one step of its own. */
function resultEdit(
  ctx: KeyContext,
  result: EditResult,
  inputType: string,
  kind: ChangeKind = 'step',
): ProposedEdit {
  return editBetween(ctx.text, result.text, {
    before: ctx.selection,
    selection: { start: result.caret, end: result.caret },
    inputType,
    kind,
  });
}

/** The edit that types a text in place of the selection, as the engine would. */
function typedEdit(ctx: KeyContext, insert: string, inputType: string): ProposedEdit {
  return nativeEditBefore(ctx.text, ctx.selection, inputType, insert)!;
}

/**
 * The edit the engine makes for a plain Backspace, Delete or character key: its stretch is the
 * selection, or the character before or after an empty one.
 */
function engineKeyEdit(ctx: KeyContext, key: string): ProposedEdit {
  const inputType =
    key === 'Backspace'
      ? 'deleteContentBackward'
      : key === 'Delete'
        ? 'deleteContentForward'
        : 'insertText';
  return typedEdit(ctx, key, inputType);
}

/** Enter that stays in the clip at the caret (or Ctrl+Enter anywhere): the continued line. */
function continueEdit(ctx: KeyContext, press: KeyPress): ProposedEdit {
  const { start, end } = ctx.selection;
  // At the very end of a locked clip, Enter leaves it as Shift+Enter does.
  const atLockedEnd = start === end && ctx.locked.some((clip) => clip.contentEnd === start);
  const left = atLockedEnd ? leaveClip(ctx.text, start, ctx.keywords) : null;
  if (left !== null) return resultEdit(ctx, left, 'insertLineBreak');
  const plainEnter = !press.ctrlKey && !press.metaKey;
  const emptied = plainEnter ? leaveEmptyContinuation(ctx.text, start, end, ctx.keywords) : null;
  const result = emptied ?? continueClip(ctx.text, start, end, ctx.keywords, ctx.prefixOf);
  return resultEdit(ctx, result, 'insertLineBreak');
}

/** The keyword menu's keys while it is open: Escape, the arrows, Enter and Tab. */
function menuOutcome(ctx: KeyContext, trigger: SlashTrigger, key: string): KeyOutcome | null {
  const choices = matchKeywords(trigger.query, ctx.keywords);
  const effect = menuKeyEffect(key, choices.length, activeIndexFor(ctx.active, trigger));
  if (effect === null) return null;
  if (effect.kind === 'move') return { type: 'menu', index: effect.index };
  const result =
    effect.kind === 'escape'
      ? dismissTrigger(ctx.text, trigger)
      : pickKeyword(ctx.text, trigger, choices[effect.index]!);
  return { type: 'edit', edit: resultEdit(ctx, result, 'insertReplacementText') };
}

/**
 * What a key press does in the writing surface, as a table read from the top: undo and redo;
 * Enter in its forms (stay in the clip, leave it, Ctrl+Enter, Alt+Enter); the keyword menu's
 * keys while it is open; Tab types a tab unless Escape came just before; Backspace, Delete and
 * typed characters are checked before the engine makes them; everything else is the engine's.
 */
export function keyOutcome(press: KeyEventLike, ctx: KeyContext): KeyOutcome {
  const move = historyKeyOf(press);
  if (move !== null) return { type: 'history', direction: move };
  const { key } = press;
  const { start } = ctx.selection;
  const inClip = key === 'Enter' && ctx.clips.some((clip) => isInClip(start, clip));
  const action = enterAction(press, ctx.trigger !== null, inClip);
  if (action === 'continue') return { type: 'edit', edit: continueEdit(ctx, press) };
  if (action === 'leave') {
    const result = leaveClip(ctx.text, start, ctx.keywords);
    return result === null
      ? NATIVE
      : { type: 'edit', edit: resultEdit(ctx, result, 'insertLineBreak') };
  }
  const plain = !press.ctrlKey && !press.metaKey && !press.altKey;
  if (key === 'Enter' && press.altKey && ctx.trigger === null) {
    // Alt+Enter is a plain line feed, which not every engine's text area types by itself.
    if (press.ctrlKey || press.metaKey) return { type: 'swallow' };
    return { type: 'edit', edit: typedEdit(ctx, '\n', 'insertLineBreak') };
  }
  if (ctx.trigger !== null) {
    const menu = menuOutcome(ctx, ctx.trigger, key);
    if (menu !== null) return menu;
  }
  if (key === 'Escape') return { type: 'escape' };
  if (key === 'Tab' && plain && !press.shiftKey && !ctx.tabLeaves) {
    return { type: 'edit', edit: typedEdit(ctx, '\t', 'insertText') };
  }
  if (plain && (key === 'Backspace' || key === 'Delete' || isCharacterKey(key))) {
    return { type: 'check', edit: engineKeyEdit(ctx, key) };
  }
  return NATIVE;
}
