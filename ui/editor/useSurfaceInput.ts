import {
  useEffect,
  useEffectEvent,
  useRef,
  type ClipboardEvent,
  type FormEvent,
  type KeyboardEvent,
} from 'react';
import { isInClip, type Clip } from '../../model/clips';
import { triggerKey } from '../file-menu/menuKeys';
import { pickKeyword } from '../file-menu/pickKeyword';
import { alignmentPrefixText, alignmentSpaces } from './alignment';
import { pasteIntoClip } from './clipKeys';
import type { EditorParts } from './editorParts';
import { changeKindOf, type TextSelection } from './history';
import { keyOutcome } from './keyTable';
import { measureTextWidth } from './measure';
import { nativeEditBefore } from './nativeInput';
import { editBetween } from './proposedEdit';
import { triggerAt } from './useDayView';

/** The surface's answers to keys, typing, cuts and pastes, and the menu's pick. */
export interface SurfaceInput {
  readonly onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  readonly onInput: (event: FormEvent<HTMLTextAreaElement>) => void;
  readonly onCut: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  readonly onPaste: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  readonly onCompositionStart: () => void;
  readonly onCompositionEnd: () => void;
  /** Puts the keyword picked in the menu in place of the slash and query. */
  readonly pick: (slug: string) => void;
}

function selectionOf(face: HTMLTextAreaElement): TextSelection {
  return { start: face.selectionStart, end: face.selectionEnd };
}

/**
 * Turns every way the surface's text can change into a proposed edit for the editor's one edit
 * path: keys through the key table, the engine's own typing (announced by before-input, checked
 * there as far as it can be known, and proposed whole once made), cuts, pastes (a paste into a
 * clip keeps every pasted line in it) and the keyword menu's pick.
 */
export function useSurfaceInput(parts: EditorParts): SurfaceInput {
  const { face: faceRef, live, newest, edits } = parts;
  const composing = useRef(false);
  /** Escape was the last key: the next Tab moves the focus on instead of typing a tab. */
  const tabLeaves = useRef(false);
  /** The selection and kind of input of the engine's edit under way, from its before-input. */
  const engineInput = useRef<{ readonly before: TextSelection; readonly type: string } | null>(
    null,
  );

  /** The alignment blanks of a clip of the text, measured in the surface's font. */
  const prefixIn =
    (current: string) =>
    (clip: Clip): string => {
      const face = faceRef.current;
      const measure = face === null ? null : (t: string) => measureTextWidth(face, t);
      return alignmentSpaces(alignmentPrefixText(current, clip), measure);
    };

  const pick = (slug: string): void => {
    const face = faceRef.current;
    if (face === null) return;
    const current = newest.ref.current;
    const found = triggerAt(current, face.selectionStart, live.current.locked);
    if (found === null) return;
    const result = pickKeyword(current, found, slug);
    edits().propose(
      editBetween(current, result.text, {
        before: selectionOf(face),
        selection: { start: result.caret, end: result.caret },
        inputType: 'insertReplacementText',
        kind: 'step',
      }),
    );
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): void => {
    if (composing.current || event.nativeEvent.isComposing) return;
    const face = event.currentTarget;
    const { text: current, clips, locked, files: keywords, active } = live.current;
    const at = selectionOf(face);
    const trigger = triggerAt(current, at.start, locked);
    const outcome = keyOutcome(event, {
      text: current,
      selection: at,
      clips,
      locked,
      keywords,
      trigger,
      active,
      tabLeaves: tabLeaves.current,
      prefixOf: prefixIn(current),
    });
    tabLeaves.current = outcome.type === 'escape' || (tabLeaves.current && event.key === 'Shift');
    switch (outcome.type) {
      case 'native':
      case 'escape':
        return;
      case 'check':
        if (edits().refused(outcome.edit)) event.preventDefault();
        return;
      case 'history':
        // Engines differ in whether these keys undo at all; the editor keeps its own history.
        event.preventDefault();
        edits().moveHistory(outcome.direction);
        return;
      case 'menu':
        event.preventDefault();
        if (trigger !== null) parts.setActive({ key: triggerKey(trigger), index: outcome.index });
        return;
      case 'swallow':
        event.preventDefault();
        return;
      case 'edit':
        event.preventDefault();
        edits().propose(outcome.edit);
        return;
    }
  };

  // Before-input is not among React's events; it carries the kind of edit the surface is about
  // to make, which the refusal rule needs.
  const historyLater = useEffectEvent((direction: 'undo' | 'redo') =>
    edits().moveHistory(direction),
  );
  const beforeEngineInput = useEffectEvent((event: InputEvent) => {
    const face = faceRef.current;
    if (face === null) return;
    const type = event.inputType ?? '';
    if (type === 'historyUndo' || type === 'historyRedo') {
      // The engine's own undo (a menu's) moves the editor's history instead, once the engine
      // has finished announcing it.
      event.preventDefault();
      setTimeout(() => historyLater(type === 'historyUndo' ? 'undo' : 'redo'), 0);
      return;
    }
    const before = selectionOf(face);
    engineInput.current = { before, type };
    const edit = nativeEditBefore(face.value, before, type, event.data);
    if (edit !== null && edits().refused(edit)) {
      event.preventDefault();
      engineInput.current = null;
    }
  });
  useEffect(() => {
    const face = faceRef.current;
    if (face === null) return;
    const listener = (event: InputEvent): void => beforeEngineInput(event);
    face.addEventListener('beforeinput', listener);
    return () => face.removeEventListener('beforeinput', listener);
  }, [faceRef]);

  /** The engine has changed the surface's text: that change is proposed like any other. */
  const onInput = (event: FormEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const next = face.value;
    const old = newest.ref.current;
    const input = engineInput.current;
    engineInput.current = null;
    if (next === old) return;
    const seen = parts.caretSeen.current;
    const before = input?.before ?? { start: seen, end: seen };
    const inputType = input?.type ?? '';
    const kind = changeKindOf(inputType);
    edits().propose(
      editBetween(old, next, { before, selection: selectionOf(face), inputType, kind }),
      true,
    );
  };

  const onCut = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const edit = nativeEditBefore(face.value, selectionOf(face), 'deleteByCut', null);
    if (edit !== null && edits().refused(edit)) event.preventDefault();
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const at = selectionOf(face);
    const { text: current, clips, files: keywords } = live.current;
    const pasted = event.clipboardData.getData('text/plain');
    const asked = nativeEditBefore(face.value, at, 'insertFromPaste', pasted);
    if (asked !== null && edits().refused(asked)) {
      event.preventDefault();
      return;
    }
    if (!clips.some((clip) => isInClip(at.start, clip))) return;
    event.preventDefault();
    const result = pasteIntoClip(current, at.start, at.end, pasted, keywords, prefixIn(current));
    edits().propose(
      editBetween(current, result.text, {
        before: at,
        selection: { start: result.caret, end: result.caret },
        inputType: 'insertFromPaste',
        kind: 'step',
      }),
    );
  };

  return {
    onKeyDown,
    onInput,
    onCut,
    onPaste,
    pick,
    onCompositionStart: () => {
      composing.current = true;
    },
    onCompositionEnd: () => {
      composing.current = false;
    },
  };
}
