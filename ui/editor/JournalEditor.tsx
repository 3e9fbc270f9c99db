import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { isInClip, type FiledKey } from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import type { FilingEffect } from '../../model/filingEffect';
import { FileMenu } from '../file-menu/FileMenu';
import { matchKeywords } from '../file-menu/matchKeywords';
import { activeIndexFor, NO_ACTIVE_ITEM, triggerKey, type ActiveItem } from '../file-menu/menuKeys';
import { revealRange, type TextRange } from '../search/revealRange';
import '../theme/editor.css';
import { keepCaretClear } from './caretView';
import type { Refusal } from './editFilter';
import type { EditorParts, LiveEditor } from './editorParts';
import { createEditSession, type EditSession } from './editSession';
import { HighlightLayer } from './HighlightLayer';
import { lockedClipAt } from './hitTest';
import { layerCharBox, measureCaret } from './measure';
import type { EditTakeBack, ProposedEdit } from './proposedEdit';
import { keepsEditing } from './protection';
import { clipFiledUnderCaret } from './typedClip';
import { useClipTip } from './useClipTip';
import { useDayView } from './useDayView';
import { useLayerSync } from './useLayerSync';
import { useNewestText } from './useNewestText';
import { useSelectionWatch } from './useSelectionWatch';
import { useSurfaceInput } from './useSurfaceInput';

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
  /** Whether the engine checks the spelling of the day; off unless asked for. */
  readonly spellCheck?: boolean;
}

/** The filed clip opened for editing by a double click: its day and its token start. */
interface EditingClip {
  readonly date: string;
  readonly start: number;
}

const PLACEHOLDER = 'Write freely. Type / to file a thought.';

/**
 * The editor of one journal day: a transparent text surface over a layer that draws the same
 * text with its clips coloured. Enter continues a clip with the new line lined up under its
 * content, Shift+Enter leaves it, a paste into a clip keeps every pasted line in it, Tab types a
 * tab, and a slash being typed opens the keyword menu. Filed clips refuse every edit until one
 * is opened for editing by a double click. Every change, typed or made by the editor, is one
 * proposed edit that passes one filter and one commit (`createEditSession`), and reaches the
 * owner as the day's complete text. This component only wires the modules that do each part.
 */
export function JournalEditor(props: JournalEditorProps) {
  const { date, value, files, filed, onActivate, selection } = props;
  const faceRef = useRef<HTMLTextAreaElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const newest = useNewestText(value);
  const [caret, setCaretState] = useState(0);
  const caretSeen = useRef(0);
  const [active, setActive] = useState<ActiveItem>(NO_ACTIVE_ITEM);
  const [editing, setEditing] = useState<EditingClip | null>(null);
  const frame = useRef(0);
  /** How many texts from elsewhere the surface was given. */
  const outsideTexts = useRef(0);
  const tip = useClipTip(date, () => layerRef.current);
  const editingStart = editing !== null && editing.date === date ? editing.start : null;
  const day = useDayView(date, newest.text, files, filed, caret, editingStart);
  const { text, trigger, chunks } = day;
  const items = useMemo(
    () => (trigger === null ? [] : matchKeywords(trigger.query, files)),
    [trigger, files],
  );

  // Handlers read the latest derived values through one record rather than closing over them.
  const drawn: LiveEditor = {
    ...day,
    date,
    files,
    slashIndex: trigger?.slashIndex ?? -1,
    active,
    onChange: props.onChange,
    canTakeBack: props.canTakeBack,
  };
  const live = useRef(drawn);
  // Brought up to date before any other effect of this drawing runs.
  useLayoutEffect(() => {
    live.current = drawn;
  });

  // Made once, when first used: its ports reach the editor's latest values through refs.
  const sessionRef = useRef<EditSession | null>(null);
  const parts: EditorParts = {
    face: faceRef,
    layer: layerRef,
    live,
    newest,
    edits: () =>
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
      })),
    caretSeen,
    /** Stores the caret; drawing again only when it moved, as most selection events follow typing. */
    setCaret: (position) => {
      if (position === caretSeen.current) return;
      caretSeen.current = position;
      setCaretState(position);
    },
    setActive,
    checkRetention: (a, b) => {
      const start = live.current.editingStart;
      if (start === null) return;
      const current = clipsOf(newest.ref.current, live.current.files);
      if (!keepsEditing(current, start, a, b)) setEditing(null);
    },
    layerBlocks: () => [
      layerRef.current?.firstElementChild ?? null,
      live.current.chunks.map((chunk) => chunk.start),
    ],
  };
  const sync = useLayerSync(parts, {
    text,
    caret,
    slashIndex: drawn.slashIndex,
    query: trigger?.query ?? '',
    chunks,
    itemCount: items.length,
  });
  const input = useSurfaceInput(parts);
  const onSelect = useSelectionWatch(parts);

  /** Tells why an edit was refused, just under the caret, at the clip that refused it. */
  const tellRefusal = (refusal: Refusal): void => {
    const face = faceRef.current;
    if (face === null) return;
    const [highlight, starts] = parts.layerBlocks();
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
    const { start, end } = edit.selection;
    if (!typedByEngine) face.setSelectionRange(start, end);
    parts.setCaret(face.selectionStart);
    cancelAnimationFrame(frame.current);
    // A text from elsewhere before the frame moves the caret its own way (every later edit
    // cancels the frame).
    const shownText = outsideTexts.current;
    frame.current = requestAnimationFrame(() => {
      const shown = faceRef.current;
      if (shown === null || outsideTexts.current !== shownText) return;
      if (!typedByEngine) {
        shown.setSelectionRange(start, end);
        shown.focus();
        parts.setCaret(start);
        parts.checkRetention(start, end);
      }
      keepCaretClear(shown, ...parts.layerBlocks());
      sync.onScroll();
    });
  };

  // The surface shows the newest text. Edits pass through the session, which has put them into
  // the surface already; a text from elsewhere is set here and leaves nothing to undo.
  const { onScroll } = sync;
  useLayoutEffect(() => {
    const face = faceRef.current;
    if (face === null || face.value === text) return;
    const keep = Math.min(face.selectionStart, text.length);
    sessionRef.current?.forgetHistory();
    outsideTexts.current++;
    face.value = text;
    face.setSelectionRange(keep, keep);
    onScroll();
  }, [text, onScroll]);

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
  const { filedStarts, clips } = day;
  const filedBefore = useRef({ date, starts: filedStarts });
  useLayoutEffect(() => {
    const before = filedBefore.current;
    filedBefore.current = { date, starts: filedStarts };
    const face = faceRef.current;
    if (before.date !== date || face === null || live.current.editingStart !== null) return;
    const start = clipFiledUnderCaret(before.starts, filedStarts, clips, face.selectionStart);
    if (start !== null) setEditing({ date, start });
  }, [date, filedStarts, clips]);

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
        spellCheck={props.spellCheck ?? false}
        autoCorrect="off"
        autoCapitalize="off"
        onKeyDown={input.onKeyDown}
        onChange={input.onInput}
        onCut={input.onCut}
        onPaste={input.onPaste}
        onClick={() => {
          onActivate();
          onSelect();
        }}
        onDoubleClick={onDoubleClick}
        onPointerMove={(event) =>
          tip.onPointerMove(event.clientX, event.clientY, live.current.lockedStarts)
        }
        onPointerLeave={() => tip.hide()}
        onCompositionStart={input.onCompositionStart}
        onCompositionEnd={input.onCompositionEnd}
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
          activeIndex={trigger === null ? 0 : activeIndexFor(active, trigger)}
          query={trigger.query}
          top={sync.menuPosition.top}
          left={sync.menuPosition.left}
          maxHeight={sync.menuPosition.maxHeight}
          menuRef={sync.menuRef}
          onHover={(index) => setActive({ key: triggerKey(trigger), index })}
          onPick={input.pick}
        />
      )}
    </div>
  );
}
