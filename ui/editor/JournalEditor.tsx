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
} from 'react';
import {
  findSlashTrigger,
  isInClip,
  type Clip,
  type FiledKey,
  type SlashTrigger,
} from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import type { FilingEffect } from '../../model/filingEffect';
import { FileMenu } from '../file-menu/FileMenu';
import { matchKeywords } from '../file-menu/matchKeywords';
import { activeIndexFor, NO_ACTIVE_ITEM, triggerKey, type ActiveItem } from '../file-menu/menuKeys';
import { pickKeyword } from '../file-menu/pickKeyword';
import { revealRange, type TextRange } from '../search/revealRange';
import '../theme/editor.css';
import { alignmentPrefixText, alignmentSpaces } from './alignment';
import { keepCaretClear } from './caretView';
import { pasteIntoClip } from './clipKeys';
import type { Refusal } from './editFilter';
import { createEditSession, type EditSession } from './editSession';
import { filedStartsOf } from './filedStarts';
import { editingNoteAfter, highlightRuns, highlightSegments } from './highlight';
import { HighlightLayer } from './HighlightLayer';
import { changeKindOf, type ChangeKind, type TextSelection } from './history';
import { lockedClipAt } from './hitTest';
import { keyOutcome } from './keyTable';
import { layerChunks } from './layerChunks';
import {
  layerCharBox,
  measureCaret,
  measureTextWidth,
  menuPlacement,
  type MenuPlacement,
} from './measure';
import { nativeEditBefore } from './nativeInput';
import { editBetween, type EditTakeBack, type ProposedEdit } from './proposedEdit';
import { inLockedClip, keepsEditing, lockedClipsOf } from './protection';
import { clipFiledUnderCaret } from './typedClip';
import { useClipTip } from './useClipTip';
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
  /**
   * Receives the day's complete new text after every change, with the filing effects of earlier
   * edits it takes back (an undo); answers what filing did along with it, when it knows.
   */
  readonly onChange: (text: string, takeBack?: EditTakeBack) => FilingEffect | null | void;
  /** Whether the journal still holds what these filing effects left; without it, it is assumed. */
  readonly canTakeBack?: (effects: readonly FilingEffect[]) => boolean;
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

/** The keyword menu's trigger at a caret, unless its slash lies in a locked clip. */
function triggerAt(text: string, caret: number, locked: readonly Clip[]): SlashTrigger | null {
  const trigger = findSlashTrigger(text, caret);
  return trigger !== null && !inLockedClip(trigger.slashIndex, locked) ? trigger : null;
}

const PLACEHOLDER = 'Write freely. Type / to file a thought.';

/**
 * The editor of one journal day: a transparent text surface over a layer that draws the same
 * text with its clips coloured. Enter continues a clip with the new line lined up under its
 * content, Shift+Enter leaves it, a paste into a clip keeps every pasted line in it, Tab types a
 * tab, and a slash being typed opens the keyword menu. Filed clips refuse every edit until one
 * is opened for editing by a double click. Every change, typed or made by the editor, is one
 * proposed edit that passes one filter and one commit (`createEditSession`), and reaches the
 * owner as the day's complete text.
 */
export function JournalEditor({
  date,
  value,
  files,
  filed,
  onChange,
  canTakeBack,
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
  const composing = useRef(false);
  /** Escape was the last key: the next Tab moves the focus on instead of typing a tab. */
  const tabLeaves = useRef(false);
  /** The selection and kind of input of the engine's edit under way, from its before-input. */
  const engineInput = useRef<{ readonly before: TextSelection; readonly type: string } | null>(
    null,
  );
  const frame = useRef(0);
  const tip = useClipTip(date, () => layerRef.current);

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

  const items = useMemo(
    () => (trigger === null ? [] : matchKeywords(trigger.query, files)),
    [trigger, files],
  );
  const activeIndex = trigger === null ? 0 : activeIndexFor(active, trigger);

  // Handlers read the latest derived values through one record rather than closing over them.
  const drawn = {
    text,
    clips,
    filed,
    filedStarts,
    locked,
    lockedStarts,
    editingStart,
    files,
    date,
    slashIndex,
    chunks,
    active,
    onChange,
    canTakeBack,
  };
  const live = useRef(drawn);
  // Brought up to date before any other effect of this drawing runs.
  useLayoutEffect(() => {
    live.current = drawn;
  });

  /** The layer's block and the text offsets its blocks start at, for finding characters. */
  const layerBlocks = (): [Element | null, number[]] => [
    layerRef.current?.firstElementChild ?? null,
    live.current.chunks.map((chunk) => chunk.start),
  ];

  /**
   * Puts the menu by the slash: under its line, or above it when it does not fit below. The layer
   * has the slash drawn already; laying the whole day out again in a copy of the surface, on every
   * key typed after the slash, is left for when it has not.
   */
  const placeMenu = useCallback((): void => {
    const face = faceRef.current;
    const at = live.current.slashIndex;
    if (at === -1 || face === null) return;
    const [highlight, starts] = layerBlocks();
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

  /** Ends editing when the selection no longer touches the clip in editing. */
  const checkRetention = (a: number, b: number): void => {
    const start = live.current.editingStart;
    if (start === null) return;
    if (!keepsEditing(clipsOf(newest.ref.current, live.current.files), start, a, b))
      setEditing(null);
  };

  /** Tells why an edit was refused, just under the caret, at the clip that refused it. */
  const tellRefusal = (refusal: Refusal): void => {
    const face = faceRef.current;
    if (face === null) return;
    const [highlight, starts] = layerBlocks();
    const index = Math.max(0, Math.min(refusal.at, face.value.length));
    const box =
      (index < face.value.length ? layerCharBox(highlight, starts, index) : null) ??
      measureCaret(face, index);
    tip.tell(box, refusal.message);
  };

  /** After a commit: the caret goes where the edit put it, kept clear of the bottom edge. */
  const placeCaret = (edit: ProposedEdit, typedByEngine: boolean): void => {
    const face = faceRef.current;
    if (face === null) return;
    const next = face.value;
    const { start, end } = edit.selection;
    if (!typedByEngine) face.setSelectionRange(start, end);
    setCaret(face.selectionStart);
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      const shown = faceRef.current;
      // Keys typed before this frame have moved on from the edit: their caret stands.
      if (shown === null || shown.value !== next) return;
      if (!typedByEngine) {
        shown.setSelectionRange(start, end);
        shown.focus();
        setCaret(start);
        checkRetention(start, end);
      }
      keepCaretClear(shown, ...layerBlocks());
      onScroll();
    });
  };

  // Made once, when first used: its ports reach the editor's latest values through refs.
  const sessionRef = useRef<EditSession | null>(null);
  const edits = (): EditSession =>
    (sessionRef.current ??= createEditSession({
      surface: () => faceRef.current,
      newest: () => newest.ref.current,
      recordNewest: (next) => newest.record(next),
      view: () => ({ ...live.current, keywords: live.current.files }),
      setEditingStart: (start) => setEditing(start === null ? null : { date, start }),
      report: (next, takeBack) => live.current.onChange(next, takeBack) ?? null,
      canTakeBack: (effects) => live.current.canTakeBack?.(effects) ?? true,
      refuse: (refusal) => tellRefusal(refusal),
      placeCaret: (edit, typedByEngine) => placeCaret(edit, typedByEngine),
    }));

  // The surface shows the newest text. Edits pass through the session, which has put them into
  // the surface already; a text from elsewhere is set here and leaves nothing to undo.
  useLayoutEffect(() => {
    const face = faceRef.current;
    if (face === null || face.value === text) return;
    const keep = Math.min(face.selectionStart, text.length);
    sessionRef.current?.forgetHistory();
    face.value = text;
    face.setSelectionRange(keep, keep);
    onScroll();
  }, [text, onScroll]);

  useLayoutEffect(() => {
    // The surface may have scrolled to the caret without the layer following yet.
    onScroll();
    placeMenu();
  }, [slashIndex, query, text, caret, chunks, items.length, onScroll, placeMenu]);

  // A day opens with the caret at the end of its text, in view; a search hit puts its own.
  useEffect(() => {
    const face = faceRef.current;
    if (face !== null && selection === undefined) {
      face.setSelectionRange(face.value.length, face.value.length);
      face.scrollTop = face.scrollHeight;
      onScroll();
    }
    face?.focus();
    return () => cancelAnimationFrame(frame.current);
    // Only when the editor is first shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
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

  /** The alignment blanks of a clip of the text, measured in the surface's font. */
  const prefixIn =
    (current: string) =>
    (clip: Clip): string => {
      const face = faceRef.current;
      const measure = face === null ? null : (t: string) => measureTextWidth(face, t);
      return alignmentSpaces(alignmentPrefixText(current, clip), measure);
    };

  const selectionOf = (face: HTMLTextAreaElement): TextSelection => ({
    start: face.selectionStart,
    end: face.selectionEnd,
  });

  const pick = (slug: string): void => {
    const face = faceRef.current;
    if (face === null) return;
    const current = newest.ref.current;
    const found = triggerAt(current, face.selectionStart, live.current.locked);
    if (found === null) return;
    const result = pickKeyword(current, found, slug);
    const before = selectionOf(face);
    edits().propose(
      editBetween(current, result.text, {
        before,
        selection: { start: result.caret, end: result.caret },
        inputType: 'insertReplacementText',
        kind: 'step',
      }),
    );
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): void => {
    if (composing.current || event.nativeEvent.isComposing) return;
    const face = event.currentTarget;
    const { text: current, clips: all, locked: lockedNow, files: keywords } = live.current;
    const at = selectionOf(face);
    const outcome = keyOutcome(event, {
      text: current,
      selection: at,
      clips: all,
      locked: lockedNow,
      keywords,
      trigger: triggerAt(current, at.start, lockedNow),
      active: live.current.active,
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
      case 'menu': {
        event.preventDefault();
        const found = triggerAt(current, at.start, lockedNow);
        if (found !== null) setActive({ key: triggerKey(found), index: outcome.index });
        return;
      }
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
  }, []);

  /** The engine has changed the surface's text: that change is proposed like any other. */
  const onInput = (event: FormEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const next = face.value;
    const old = newest.ref.current;
    const input = engineInput.current;
    engineInput.current = null;
    if (next === old) return;
    const before = input?.before ?? { start: caretSeen.current, end: caretSeen.current };
    const kind: ChangeKind = changeKindOf(input?.type ?? '');
    edits().propose(
      editBetween(old, next, {
        before,
        selection: selectionOf(face),
        inputType: input?.type ?? '',
        kind,
      }),
      true,
    );
  };

  const onCut = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const at = selectionOf(face);
    const edit = nativeEditBefore(face.value, at, 'deleteByCut', null);
    if (edit !== null && edits().refused(edit)) event.preventDefault();
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>): void => {
    const face = event.currentTarget;
    const at = selectionOf(face);
    const { text: current, clips: all, files: keywords } = live.current;
    const pasted = event.clipboardData.getData('text/plain');
    const asked = nativeEditBefore(face.value, at, 'insertFromPaste', pasted);
    if (asked !== null && edits().refused(asked)) {
      event.preventDefault();
      return;
    }
    if (!all.some((clip) => isInClip(at.start, clip))) return;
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

  const onSelect = (): void => {
    const face = faceRef.current;
    if (face === null) return;
    const start = face.selectionStart;
    setCaret(start);
    // A caret moved elsewhere than typing left it ends the typing step.
    edits().closeHistoryStep(start);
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
    tip.hide();
  };

  const shownTip = tip.tip;

  return (
    <div className={shownTip === null ? 'editor' : 'editor is-clip-locked'}>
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
        onPointerMove={(event) =>
          tip.onPointerMove(event.clientX, event.clientY, live.current.lockedStarts)
        }
        onPointerLeave={() => tip.hide()}
        onCompositionStart={() => {
          composing.current = true;
        }}
        onCompositionEnd={() => {
          composing.current = false;
        }}
        onScroll={onScroll}
      />
      {shownTip !== null && (
        <div className="clip-tip" role="tooltip" style={{ top: shownTip.top, left: shownTip.left }}>
          {shownTip.text}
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
