import type { Clip, FiledKey } from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import type { FilingEffect } from '../../model/filingEffect';
import { isBlank } from '../../model/state';
import { filterEdit, type EditFilter, type Refusal } from './editFilter';
import { filedStartsOf } from './filedStarts';
import {
  EMPTY_HISTORY,
  recordChange,
  redoStep,
  shrinkingEffects,
  undoStep,
  withNewestFiling,
  type EditHistory,
} from './history';
import {
  changesNothing,
  editBetween,
  editedText,
  type EditTakeBack,
  type ProposedEdit,
} from './proposedEdit';
import { clipForEditingStart, lockedClipsOf, relocateEditingClip } from './protection';

/** What the session reads of the editor as it is drawn now. */
export interface SessionView {
  readonly date: string;
  readonly keywords: readonly string[];
  readonly filed: readonly FiledKey[];
  readonly locked: readonly Clip[];
  readonly editingStart: number | null;
}

/** The editor's parts the session writes to or asks. */
export interface SessionPorts {
  readonly surface: () => HTMLTextAreaElement | null;
  /** The text the editor last produced or received (the newest text). */
  readonly newest: () => string;
  readonly recordNewest: (text: string) => void;
  readonly view: () => SessionView;
  readonly setEditingStart: (start: number | null) => void;
  /** Hands the new text to the owner; says what filing did along with it. */
  readonly report: (text: string, takeBack?: EditTakeBack) => FilingEffect | null;
  /** Whether the journal still holds what these effects left, so they can be taken back. */
  readonly canTakeBack: (effects: readonly FilingEffect[]) => boolean;
  readonly refuse: (refusal: Refusal) => void;
  /** Puts the caret once the surface shows the text (on the next frame, for the editor's own edits). */
  readonly placeCaret: (edit: ProposedEdit, typedByEngine: boolean) => void;
}

/** The one path every change of the day's text takes. */
export interface EditSession {
  /**
   * Proposes an edit: it passes the edit filter, or nothing happens and the refusal is told.
   * `shown` says the engine has already put it into the surface (typing), which is then put
   * back when the edit is refused. True when the edit was committed.
   */
  readonly propose: (edit: ProposedEdit, shown?: boolean) => boolean;
  /** Whether the edit would be refused, without making it; the refusal is told. */
  readonly refused: (edit: ProposedEdit) => boolean;
  /** Undoes or redoes one step, through the same filter and commit as every edit. */
  readonly moveHistory: (direction: 'undo' | 'redo') => void;
  readonly history: () => EditHistory;
  /** Forgets the history, when the text came from elsewhere. */
  readonly forgetHistory: () => void;
  /** Marks the newest step as finished, so that further typing starts a new one. */
  readonly closeHistoryStep: (caret: number) => void;
}

/** The locked clips of the text once these filing effects are taken back. */
function lockedAfterTakeBack(
  text: string,
  view: SessionView,
  takeBack: EditTakeBack | undefined,
): readonly Clip[] {
  const oldest = takeBack?.effects.at(-1);
  if (oldest === undefined || takeBack!.refile) return view.locked;
  const clips = clipsOf(text, view.keywords);
  return lockedClipsOf(
    clips,
    filedStartsOf(view.date, clips, oldest.filedBefore),
    view.editingStart,
  );
}

/**
 * The filing effects an edit takes back when it removes the clip in editing: the edits just
 * before it that only shrank that clip, so that deleting a filed clip key by key leaves its
 * notebook and filed keys as deleting it at once does.
 */
function removalTakeBack(
  old: string,
  next: string,
  edit: ProposedEdit,
  view: SessionView,
  history: EditHistory,
): EditTakeBack | undefined {
  if (view.editingStart === null || edit.insert !== '' || edit.kind === 'history') return undefined;
  const clip = clipForEditingStart(clipsOf(old, view.keywords), view.editingStart);
  if (clip === undefined || edit.to < clip.tokenStart || edit.from > clip.contentEnd)
    return undefined;
  const survives = clipsOf(next, view.keywords).some(
    (c) => c.tokenStart === clip.tokenStart && c.slug === clip.slug && !isBlank(c.text),
  );
  if (survives) return undefined;
  const effects = shrinkingEffects(history, clip.tokenStart);
  return effects.length === 0 ? undefined : { effects, refile: true };
}

/**
 * Makes the editor's one edit path: every change, typed or made by the editor itself, is
 * proposed, passes `filterEdit` and is committed in `commit`, which alone writes the surface's
 * text, the newest text, the clip in editing, the history and the owner's copy.
 */
export function createEditSession(
  ports: SessionPorts,
  filter: EditFilter = filterEdit,
): EditSession {
  let history: EditHistory = EMPTY_HISTORY;

  /** The edit without its take-back when the journal no longer holds what that would undo. */
  const usable = (edit: ProposedEdit): ProposedEdit =>
    edit.takeBack === undefined || ports.canTakeBack(edit.takeBack.effects)
      ? edit
      : { ...edit, takeBack: undefined };

  const commit = (old: string, edit: ProposedEdit, shown: boolean): void => {
    const next = editedText(old, edit);
    const face = ports.surface();
    if (!shown && face !== null && face.value === old && next !== old) {
      face.setRangeText(edit.insert, edit.from, edit.to, 'end');
    }
    if (next !== old) {
      const view = ports.view();
      const takeBack = edit.takeBack ?? removalTakeBack(old, next, edit, view, history);
      ports.recordNewest(next);
      if (view.editingStart !== null) {
        const oldClips = clipsOf(old, view.keywords);
        const moved = relocateEditingClip(
          oldClips,
          clipsOf(next, view.keywords),
          view.editingStart,
        );
        if (moved !== view.editingStart) ports.setEditingStart(moved);
      }
      const filing = ports.report(next, takeBack);
      if (edit.kind === 'history') {
        if (edit.inputType === 'historyRedo') history = withNewestFiling(history, filing);
      } else {
        history = recordChange(
          history,
          old,
          next,
          edit.before,
          edit.selection.end,
          edit.kind,
          filing,
        );
      }
    }
    ports.placeCaret(edit, shown);
  };

  const session: EditSession = {
    propose(asked, shown = false) {
      const old = ports.newest();
      // Filed clips that the edit's take-back unfiles are no longer locked for it; when the
      // journal changed since, it is filed as usual and they stay locked.
      const edit = usable(asked);
      const view = ports.view();
      const refusal = changesNothing(old, edit)
        ? null
        : filter(old, edit, lockedAfterTakeBack(old, view, edit.takeBack), view.keywords);
      if (refusal !== null) {
        const face = ports.surface();
        if (shown && face !== null) {
          face.value = old;
          face.setSelectionRange(edit.before.start, edit.before.end);
        }
        ports.refuse(refusal);
        return false;
      }
      commit(old, edit, shown);
      return true;
    },
    refused(edit) {
      const old = ports.newest();
      const view = ports.view();
      const refusal = filter(old, edit, view.locked, view.keywords, { rangeOnly: true });
      if (refusal !== null) ports.refuse(refusal);
      return refusal !== null;
    },
    moveHistory(direction) {
      const old = ports.newest();
      const move = direction === 'undo' ? undoStep(history, old) : redoStep(history, old);
      if (move === null) return;
      const face = ports.surface();
      const before =
        face === null ? move.selection : { start: face.selectionStart, end: face.selectionEnd };
      const filing = move.step.filing;
      const takeBack: EditTakeBack | undefined =
        direction === 'undo' && filing !== null ? { effects: [filing], refile: false } : undefined;
      const edit = editBetween(
        old,
        move.text,
        {
          before,
          selection: move.selection,
          inputType: direction === 'undo' ? 'historyUndo' : 'historyRedo',
          kind: 'history',
          takeBack,
        },
        null,
      );
      const kept = history;
      history = move.history;
      if (!session.propose(edit)) history = kept;
    },
    history: () => history,
    forgetHistory() {
      history = EMPTY_HISTORY;
    },
    closeHistoryStep(caret) {
      const last = history.done.at(-1);
      if (history.open && (last === undefined || last.after !== caret)) {
        history = { ...history, open: false };
      }
    },
  };
  return session;
}
