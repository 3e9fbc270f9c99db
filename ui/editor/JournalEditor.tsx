import {
  useCallback,
  useEffect,
  useEffectEvent,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ClipboardEvent,
  type FormEvent,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
} from 'react';
import {
  findSlashTrigger,
  isInClip,
  type Clip,
  type FiledKey,
  type SlashTrigger,
} from '../../model/clips';
import { FileMenu } from '../file-menu/FileMenu';
import { matchKeywords } from '../file-menu/matchKeywords';
import {
  activeIndexFor,
  menuKeyEffect,
  NO_ACTIVE_ITEM,
  triggerKey,
  type ActiveItem,
} from '../file-menu/menuKeys';
import { dismissTrigger, pickKeyword } from '../file-menu/pickKeyword';
import '../theme/editor.css';
import { alignmentPrefixText, alignmentSpaces } from './alignment';
import { clipsOf } from '../../model/clipCache';
import {
  continueClip,
  leaveClip,
  leaveEmptyContinuation,
  pasteIntoClip,
  type EditResult,
} from './clipKeys';
import { enterAction } from './enterAction';
import { filedStartsOf } from './filedStarts';
import { editingNoteAfter, highlightRuns, highlightSegments } from './highlight';
import { HighlightLayer } from './HighlightLayer';
import {
  changeKindOf,
  closeStep,
  EMPTY_HISTORY,
  historyKeyOf,
  recordChange,
  redoStep,
  undoStep,
  type ChangeKind,
  type TextSelection,
} from './history';
import { lockedClipAt } from './hitTest';
import { layerChunks } from './layerChunks';
import {
  layerCharBox,
  measureCaret,
  measureTextWidth,
  menuPlacement,
  type MenuPlacement,
} from './measure';
import {
  editRefused,
  inLockedClip,
  keepsEditing,
  lockedClipsIntact,
  lockedClipsOf,
  relocateEditingClip,
} from './protection';
import { revealRange, type TextRange } from '../search/revealRange';
import { textChange } from '../../model/textChange';
import { clipFiledUnderCaret } from './typedClip';
import { useNewestText } from './useNewestText';

/** What the shell hands the editor of one day. */
export interface JournalEditorProps {
  /** The date key of the day. */
  readonly date: string;
  /** The day's text. */
  readonly value: string;
  /** The registered keyword slugs, in registry order. */
  readonly files: readonly string[];
  /** The filed keys of the whole journal. */
  readonly filed: readonly FiledKey[];
  /** Receives the day's complete new text after every change. */
  readonly onChange: (text: string) => void;
  /** Called on every click in the writing surface. */
  readonly onActivate: () => void;
  /** A stretch to select and scroll into view, such as a search hit; a new value does it again. */
  readonly selection?: TextRange;
}

/** The filed clip opened for editing by a double click: its day and its token start. */
interface EditingClip {
  readonly date: string;
  readonly start: number;
}

/** The "double click to edit." tooltip, in viewport pixels. */
interface Tooltip {
  readonly date: string;
  readonly top: number;
  readonly left: number;
}

/** How long the tooltip stays when it tells why an edit was refused. */
const REFUSAL_TIP_MS = 2000;

/** An edit of the editor's own in progress: how it joins the history, and its caret. */
interface OwnEdit {
  readonly kind: ChangeKind | 'history';
  readonly after: number;
}

/** The keyword menu's trigger at a caret, unless its slash lies in a locked clip. */
function triggerAt(text: string, caret: number, locked: readonly Clip[]): SlashTrigger | null {
  const trigger = findSlashTrigger(text, caret);
  return trigger !== null && !inLockedClip(trigger.slashIndex, locked) ? trigger : null;
}

/** Whether the key types one character (a letter, digit, blank or sign) rather than acting. */
function isCharacterKey(key: string): boolean {
  return key.length === 1 || (key.length === 2 && key.codePointAt(0)! > 0xffff);
}

function editKindOf(key: string): string {
  if (key === 'Backspace') return 'deleteContentBackward';
  if (key === 'Delete') return 'deleteContentForward';
  return 'insertText';
}

const PLACEHOLDER = 'Write freely. Type / to file a thought.';

/**
 * Types the difference between the surface's text and the next text into the surface, through
 * the document's editing commands, which keep the surface's undo history. True when the surface
 * then holds the next text; otherwise it holds the old text again and the caller sets it.
 */
function typeChange(face: HTMLTextAreaElement, old: string, next: string): boolean {
  if (face.value !== old) return false;
  const { prefix, suffix } = textChange(old, next);
  const inserted = next.slice(prefix, next.length - suffix);
  face.setSelectionRange(prefix, old.length - suffix);
  const doc = face.ownerDocument;
  const typed =
    inserted === '' ? doc.execCommand('delete') : doc.execCommand('insertText', false, inserted);
  if (typed && face.value === next) return true;
  if (face.value !== old) face.value = old;
  return false;
}

/**
 * Types a line feed in place of the surface's selection, as the text area's own typing does, so
 * that it passes the refusal rule and the final guard and stays in the surface's undo history.
 */
function insertLineFeed(face: HTMLTextAreaElement, locked: readonly Clip[]): boolean {
  if (editRefused(face.selectionStart, face.selectionEnd, 'insertLineBreak', locked)) return false;
  // Typing through the document's editing command lets the engine announce it as typing.
  if (face.ownerDocument.execCommand('insertText', false, '\n')) return true;
  face.setRangeText('\n', face.selectionStart, face.selectionEnd, 'end');
  face.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertLineBreak' }));
  return true;
}

/**
 * The editor of one journal day: a transparent text surface over a layer that draws the same
 * text with its clips coloured. Enter continues a clip with the new line lined up under its
 * content, Shift+Enter leaves it, a paste into a clip keeps every pasted line in it, and a slash
 * being typed opens the keyword menu. Filed clips refuse every edit until one is opened for
 * editing by a double click. Every change reaches the owner as the day's complete text.
 */
export function JournalEditor({
  date,
  value,
  files,
  filed,
  onChange,
  onActivate,
  selection,
}: JournalEditorProps) {
  const faceRef = useRef<HTMLTextAreaElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const newest = useNewestText(value);
  const text = newest.text;
  const [caret, setCaretState] = useState(0);
  const caretSeen = useRef(0);
  /** Stores the caret; drawing again only when it moved, as most selection events follow typing. */
  const setCaret = (position: number): void => {
    if (position === caretSeen.current) return;
    caretSeen.current = position;
    setCaretState(position);
  };
  const [menuPosition, setMenuPosition] = useState<MenuPlacement>({
    top: 0,
    left: 0,
    maxHeight: null,
  });
  const menuRef = useRef<HTMLDivElement>(null);
  const [active, setActive] = useState<ActiveItem>(NO_ACTIVE_ITEM);
  const [editing, setEditing] = useState<EditingClip | null>(null);
  const [tooltip, setTooltip] = useState<Tooltip | null>(null);
  const composing = useRef(false);
  /** The selection just before the surface's latest input, to put back when it is refused. */
  const selectionBefore = useRef<TextSelection>({ start: 0, end: 0 });
  /** The selection an edit of the editor's own asks for once the surface shows its text. */
  const caretAfterEdit = useRef<TextSelection | null>(null);
  const frame = useRef(0);
  /** The undo history; it belongs to this editor, so a new day starts with none. */
  const history = useRef(EMPTY_HISTORY);
  /** How the change the surface is about to report joins the history, from its input kind. */
  const pendingKind = useRef<ChangeKind | null>(null);
  /** The editor's own edit being typed into the surface, while it is. */
  const ownEdit = useRef<OwnEdit | null>(null);
  const tipTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const clips = useMemo(() => clipsOf(text, files), [text, files]);
  const editingStart = editing !== null && editing.date === date ? editing.start : null;
  const filedStarts = useMemo(() => filedStartsOf(date, clips, filed), [date, clips, filed]);
  const locked = useMemo(
    () => lockedClipsOf(clips, filedStarts, editingStart),
    [clips, filedStarts, editingStart],
  );
  const lockedStarts = useMemo(() => new Set(locked.map((clip) => clip.tokenStart)), [locked]);
  const trigger = useMemo(() => triggerAt(text, caret, locked), [text, caret, locked]);
  const slashIndex = trigger?.slashIndex ?? -1;
  const query = trigger?.query ?? '';

  const chunks = useMemo(() => {
    const shown = slashIndex === -1 ? null : { slashIndex, query };
    const segments = highlightSegments(clips, lockedStarts, editingStart, shown);
    const runs = highlightRuns(text.length, segments);
    return layerChunks(text, runs, editingNoteAfter(runs, clips, editingStart));
  }, [text, clips, lockedStarts, editingStart, slashIndex, query]);
  const chunksRef = useRef(chunks);
  useLayoutEffect(() => {
    chunksRef.current = chunks;
  });

  const items = useMemo(
    () => (trigger === null ? [] : matchKeywords(trigger.query, files)),
    [trigger, files],
  );
  const activeIndex = trigger === null ? 0 : activeIndexFor(active, trigger);

  // Handlers read the latest derived values through one record rather than closing over them.
  const drawn = {
    text,
    clips,
    filedStarts,
    locked,
    lockedStarts,
    editingStart,
    files,
    date,
    slashIndex,
  };
  const live = useRef(drawn);
  // Brought up to date before any other effect of this drawing runs.
  useLayoutEffect(() => {
    live.current = drawn;
  });

  /**
   * Puts the menu by the slash: under its line, or above it when it does not fit below. The layer
   * has the slash drawn already; laying the whole day out again in a copy of the surface, on every
   * key typed after the slash, is left for when it has not.
   */
  const placeMenu = useCallback((): void => {
    const face = faceRef.current;
    const at = live.current.slashIndex;
    if (at === -1 || face === null) return;
    const highlight = layerRef.current?.firstElementChild ?? null;
    const starts = chunksRef.current.map((chunk) => chunk.start);
    const box = layerCharBox(highlight, starts, at) ?? measureCaret(face, at);
    const menu = menuRef.current;
    // The menu's whole height, also while it is held shorter and scrolls.
    const height = menu === null ? null : menu.scrollHeight + menu.offsetHeight - menu.clientHeight;
    const next = menuPlacement(box, window.innerWidth, window.innerHeight, height);
    setMenuPosition((shown) =>
      shown.top === next.top && shown.left === next.left && shown.maxHeight === next.maxHeight
        ? shown
        : next,
    );
  }, []);

  // Both read refs alone, so they keep their identity and the effects below run only for their
  // own reasons.
  const onScroll = useCallback((): void => {
    const face = faceRef.current;
    const layer = layerRef.current;
    if (face === null || layer === null) return;
    if (layer.scrollTop === face.scrollTop && layer.scrollLeft === face.scrollLeft) return;
    layer.scrollTop = face.scrollTop;
    layer.scrollLeft = face.scrollLeft;
    // The engine may scroll to the caret only after the text is drawn: the menu follows.
    placeMenu();
  }, [placeMenu]);

  // The surface shows the newest text; an edit of the editor's own also puts its caret at once,
  // so no selection event in between sees a caret at the end of the text. Text typed into the
  // surface is there already and costs nothing here.
  useLayoutEffect(() => {
    const face = faceRef.current;
    if (face === null) return;
    if (face.value !== text) {
      const keep = Math.min(face.selectionStart, text.length);
      const at = caretAfterEdit.current ?? { start: keep, end: keep };
      // A text from elsewhere (not an edit of this editor) leaves nothing to undo in it.
      if (caretAfterEdit.current === null) history.current = EMPTY_HISTORY;
      face.value = text;
      face.setSelectionRange(at.start, at.end);
      onScroll();
    }
    caretAfterEdit.current = null;
  }, [text, onScroll]);

  useLayoutEffect(() => {
    // The surface may have scrolled to the caret without the layer following yet.
    onScroll();
    placeMenu();
  }, [slashIndex, query, text, caret, chunks, items.length, onScroll, placeMenu]);

  useEffect(() => {
    faceRef.current?.focus();
    return () => {
      cancelAnimationFrame(frame.current);
      clearTimeout(tipTimer.current);
    };
  }, []);

  useEffect(() => {
    const face = faceRef.current;
    if (face !== null && selection !== undefined) revealRange(face, selection);
  }, [selection]);

  // A clip the store files while it is being typed stays open to the keys that follow.
  const filedBefore = useRef({ date, starts: filedStarts });
  useLayoutEffect(() => {
    const before = filedBefore.current;
    filedBefore.current = { date, starts: filedStarts };
    const face = faceRef.current;
    if (before.date !== date || face === null || live.current.editingStart !== null) return;
    const start = clipFiledUnderCaret(before.starts, filedStarts, clips, face.selectionStart);
    if (start !== null) setEditing({ date, start });
  }, [date, filedStarts, clips]);

  /** Ends editing when the selection no longer touches the clip in editing. */
  const checkRetention = (a: number, b: number): void => {
    const start = live.current.editingStart;
    if (start === null) return;
    if (!keepsEditing(clipsOf(newest.ref.current, live.current.files), start, a, b)) {
      setEditing(null);
    }
  };

  /** Moves the clip in editing along with a change of the text from old to next. */
  const relocate = (old: string, next: string): void => {
    const { editingStart: start, files: keywords } = live.current;
    if (start === null) return;
    const moved = relocateEditingClip(clipsOf(old, keywords), clipsOf(next, keywords), start);
    setEditing(moved === null ? null : { date, start: moved });
  };

  /**
   * Shows a text the editor produced itself, reports it and puts the selection on the next frame.
   * The change is typed into the surface where the engine allows, so that it passes through the
   * surface's own text change answer like typing; else the text is set. `kind` says how it joins
   * the undo history ('history' for an undo or redo, which has moved the history already).
   */
  const applyText = (next: string, selection: TextSelection, kind: ChangeKind | 'history') => {
    const old = newest.ref.current;
    const face = faceRef.current;
    if (next !== old) {
      const before =
        face === null
          ? { start: caretSeen.current, end: caretSeen.current }
          : { start: face.selectionStart, end: face.selectionEnd };
      selectionBefore.current = before;
      ownEdit.current = { kind, after: selection.end };
      let typed: boolean;
      try {
        typed = face !== null && typeChange(face, old, next);
      } finally {
        ownEdit.current = null;
      }
      if (typed) {
        face!.setSelectionRange(selection.start, selection.end);
      } else {
        newest.record(next);
        relocate(old, next);
        if (kind !== 'history') {
          history.current = recordChange(history.current, old, next, before, selection.end, kind);
        }
        caretAfterEdit.current = selection;
        onChange(next);
      }
    }
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      const face = faceRef.current;
      // Keys typed before this frame have moved on from the edit: their caret stands.
      if (face === null || face.value !== next) return;
      face.setSelectionRange(selection.start, selection.end);
      face.focus();
      setCaret(selection.start);
      checkRetention(selection.start, selection.end);
    });
  };

  /** Shows a result of a clip key, a paste into a clip or a menu pick: one step of its own. */
  const apply = (result: EditResult): void =>
    applyText(result.text, { start: result.caret, end: result.caret }, 'step');

  /**
   * Tells why an edit was refused: the "double click to edit." tooltip shows for a moment just
   * under the caret, at the locked clip that refused it.
   */
  const showRefusal = (position: number): void => {
    const face = faceRef.current;
    if (face === null) return;
    const highlight = layerRef.current?.firstElementChild ?? null;
    const starts = chunksRef.current.map((chunk) => chunk.start);
    const index = Math.max(0, Math.min(position, face.value.length));
    const box =
      (index < face.value.length ? layerCharBox(highlight, starts, index) : null) ??
      measureCaret(face, index);
    setTooltip({ date, top: box.top + box.height + 4, left: box.left });
    clearTimeout(tipTimer.current);
    tipTimer.current = setTimeout(() => setTooltip(null), REFUSAL_TIP_MS);
  };

  /** Undoes or redoes one step, unless that would change a locked clip. */
  const moveHistory = (direction: 'undo' | 'redo'): void => {
    const face = faceRef.current;
    if (face === null) return;
    const old = newest.ref.current;
    const move =
      direction === 'undo' ? undoStep(history.current, old) : redoStep(history.current, old);
    if (move === null) return;
    const { locked: lockedNow, files: keywords } = live.current;
    if (!lockedClipsIntact(old, move.text, clipsOf(move.text, keywords), lockedNow)) {
      showRefusal(face.selectionStart);
      return;
    }
    history.current = move.history;
    applyText(move.text, move.selection, 'history');
  };
  // The surface's own listeners, added once, reach these as they are at the latest drawing.
  const moveHistoryLater = useEffectEvent(moveHistory);
  const showRefusalNow = useEffectEvent(showRefusal);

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
    apply(pickKeyword(current, found, slug));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): void => {
    if (composing.current || event.nativeEvent.isComposing) return;
    const face = event.currentTarget;
    const start = face.selectionStart;
    const end = face.selectionEnd;
    selectionBefore.current = { start, end };
    const move = historyKeyOf(event);
    if (move !== null) {
      // Engines differ in whether these keys undo at all; the editor keeps its own history.
      event.preventDefault();
      moveHistory(move);
      return;
    }
    const { text: current, clips: all, locked: lockedNow, files: keywords } = live.current;
    const found = triggerAt(current, start, lockedNow);
    const key = event.key;
    const inClip = key === 'Enter' && all.some((clip) => isInClip(start, clip));
    const action = enterAction(event, found !== null, inClip);
    if (action === 'continue') {
      event.preventDefault();
      if (inLockedClip(start, lockedNow) || inLockedClip(end, lockedNow)) {
        // At the very end of a locked clip, Enter leaves it as Shift+Enter does.
        const atEnd = start === end && lockedNow.some((clip) => clip.contentEnd === start);
        const left = atEnd ? leaveClip(current, start, keywords) : null;
        if (left !== null) apply(left);
        else showRefusal(start);
        return;
      }
      const plainEnter = !event.ctrlKey && !event.metaKey;
      const emptied = plainEnter ? leaveEmptyContinuation(current, start, end, keywords) : null;
      apply(emptied ?? continueClip(current, start, end, keywords, prefixIn(current)));
      return;
    }
    if (action === 'leave') {
      const result = leaveClip(current, start, keywords);
      if (result !== null) {
        event.preventDefault();
        apply(result);
      }
      return;
    }
    if (action === 'ignore' && key === 'Enter' && event.altKey && found === null) {
      // Alt+Enter is a plain line feed, which not every engine's text area types by itself.
      event.preventDefault();
      if (!event.ctrlKey && !event.metaKey && !insertLineFeed(face, lockedNow)) showRefusal(start);
      return;
    }
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (plain && (key === 'Backspace' || key === 'Delete' || isCharacterKey(key))) {
      if (editRefused(start, end, editKindOf(key), lockedNow)) {
        event.preventDefault();
        showRefusal(start);
        return;
      }
    }
    if (found === null) return;
    const choices = matchKeywords(found.query, keywords);
    const effect = menuKeyEffect(key, choices.length, activeIndexFor(active, found));
    if (effect === null) return;
    event.preventDefault();
    if (effect.kind === 'escape') apply(dismissTrigger(current, found));
    else if (effect.kind === 'move') setActive({ key: triggerKey(found), index: effect.index });
    else pick(choices[effect.index]!);
  };

  // Before-input is not among React's events; it carries the kind of edit the surface is about
  // to make, which the refusal rule needs.
  useEffect(() => {
    const face = faceRef.current;
    if (face === null) return;
    const onBeforeInput = (event: InputEvent): void => {
      // The editor's own edits have passed its checks already.
      if (ownEdit.current !== null) return;
      const type = event.inputType ?? '';
      if (type === 'historyUndo' || type === 'historyRedo') {
        // The engine's own undo (a menu's) moves the editor's history instead, once the engine
        // has finished announcing it.
        event.preventDefault();
        setTimeout(() => moveHistoryLater(type === 'historyUndo' ? 'undo' : 'redo'), 0);
        return;
      }
      const start = face.selectionStart;
      const end = face.selectionEnd;
      selectionBefore.current = { start, end };
      pendingKind.current = changeKindOf(type);
      if (editRefused(start, end, type, live.current.locked)) {
        event.preventDefault();
        pendingKind.current = null;
        showRefusalNow(start);
      }
    };
    face.addEventListener('beforeinput', onBeforeInput);
    return () => face.removeEventListener('beforeinput', onBeforeInput);
  }, []);

  const onInput = (event: FormEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const next = face.value;
    const old = newest.ref.current;
    const own = ownEdit.current;
    const kind = own?.kind ?? pendingKind.current ?? 'step';
    pendingKind.current = null;
    if (next === old) return;
    const { locked: lockedNow, files: keywords } = live.current;
    if (!lockedClipsIntact(old, next, clipsOf(next, keywords), lockedNow)) {
      const { start, end } = selectionBefore.current;
      face.value = old;
      face.setSelectionRange(start, end);
      if (own === null) showRefusal(start);
      return;
    }
    if (kind !== 'history') {
      const after = own?.after ?? face.selectionStart;
      history.current = recordChange(
        history.current,
        old,
        next,
        selectionBefore.current,
        after,
        kind,
      );
    }
    newest.record(next);
    relocate(old, next);
    onChange(next);
    setCaret(face.selectionStart);
  };

  const onCut = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    if (editRefused(face.selectionStart, face.selectionEnd, 'deleteByCut', live.current.locked)) {
      event.preventDefault();
      showRefusal(face.selectionStart);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const start = face.selectionStart;
    const end = face.selectionEnd;
    const { text: current, clips: all, locked: lockedNow, files: keywords } = live.current;
    if (editRefused(start, end, 'insertFromPaste', lockedNow)) {
      event.preventDefault();
      showRefusal(start);
      return;
    }
    if (!all.some((clip) => isInClip(start, clip))) return;
    event.preventDefault();
    const pasted = event.clipboardData.getData('text/plain');
    apply(pasteIntoClip(current, start, end, pasted, keywords, prefixIn(current)));
  };

  const onSelect = (): void => {
    const face = faceRef.current;
    if (face === null) return;
    const start = face.selectionStart;
    setCaret(start);
    // A caret moved elsewhere than typing left it ends the typing step.
    const last = history.current.done.at(-1);
    if (history.current.open && (last === undefined || last.after !== start)) {
      history.current = closeStep(history.current);
    }
    if (live.current.editingStart !== null) checkRetention(start, face.selectionEnd);
  };

  const onClick = (): void => {
    onActivate();
    onSelect();
  };

  // Every move of the selection, also one made by a script, reaches `onSelect`. Engines announce
  // it at the text area, at the document or at both; one listener that captures at the document
  // hears them all, and the moves announced in one go are handled once.
  const selectionMoved = useEffectEvent(() => onSelect());
  useEffect(() => {
    const face = faceRef.current;
    if (face === null) return;
    const doc = face.ownerDocument;
    let queued = false;
    const onSelectionChange = (): void => {
      if (queued || doc.activeElement !== face) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        selectionMoved();
      });
    };
    doc.addEventListener('selectionchange', onSelectionChange, true);
    return () => doc.removeEventListener('selectionchange', onSelectionChange, true);
  }, []);

  const onDoubleClick = (event: MouseEvent<HTMLTextAreaElement>): void => {
    const start = event.currentTarget.selectionStart;
    const { clips: all, filedStarts: filedNow } = live.current;
    let chosen =
      all.find((clip) => filedNow.has(clip.tokenStart) && isInClip(start, clip))?.tokenStart ??
      null;
    const hit = lockedClipAt(layerRef.current, event.clientX, event.clientY);
    if (hit !== null) chosen = hit;
    if (chosen === null) return;
    setEditing({ date, start: chosen });
    setTooltip(null);
  };

  const onPointerMove = (event: PointerEvent<HTMLTextAreaElement>): void => {
    const hit = lockedClipAt(layerRef.current, event.clientX, event.clientY);
    clearTimeout(tipTimer.current);
    if (hit !== null && live.current.lockedStarts.has(hit)) {
      setTooltip({ date, top: event.clientY + 14, left: event.clientX + 10 });
    } else {
      setTooltip(null);
    }
  };

  const tip = tooltip !== null && tooltip.date === date ? tooltip : null;

  return (
    <div className={tip === null ? 'editor' : 'editor is-clip-locked'}>
      <HighlightLayer chunks={chunks} layerRef={layerRef} />
      <textarea
        ref={faceRef}
        className="editor-face"
        placeholder={PLACEHOLDER}
        aria-label={editingStart === null ? 'Journal' : 'Journal (clip in editing)'}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        onKeyDown={onKeyDown}
        onChange={onInput}
        onCut={onCut}
        onPaste={onPaste}
        onClick={onClick}
        onDoubleClick={onDoubleClick}
        onPointerMove={onPointerMove}
        onPointerLeave={() => setTooltip(null)}
        onCompositionStart={() => {
          composing.current = true;
        }}
        onCompositionEnd={() => {
          composing.current = false;
        }}
        onScroll={onScroll}
      />
      {tip !== null && (
        <div className="clip-tip" role="tooltip" style={{ top: tip.top, left: tip.left }}>
          double click to edit.
        </div>
      )}
      {trigger !== null && (
        <FileMenu
          items={items}
          activeIndex={activeIndex}
          query={trigger.query}
          top={menuPosition.top}
          left={menuPosition.left}
          maxHeight={menuPosition.maxHeight}
          menuRef={menuRef}
          onHover={(index) => setActive({ key: triggerKey(trigger), index })}
          onPick={pick}
        />
      )}
    </div>
  );
}
