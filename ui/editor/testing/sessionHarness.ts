/**
 * What the editor's tests drive the one edit path with: a text area as far as the session uses
 * one, and a session over a real store of one day.
 */
import { clipsOf } from '../../../model/clipCache';
import type { FiledKey } from '../../../model/clips';
import { normalizeState } from '../../../model/state';
import { memberText } from '../../../model/textMap';
import { createJournalStore } from '../../../store/store';
import { NO_ACTIVE_ITEM } from '../../file-menu/menuKeys';
import type { EditFilter, Refusal } from '../editFilter';
import { createEditSession } from '../editSession';
import { filedStartsOf } from '../filedStarts';
import type { TextSelection } from '../history';
import { keyOutcome } from '../keyTable';
import { editBetween, editedText, type ProposedEdit } from '../proposedEdit';
import { lockedClipsOf } from '../protection';

/** The day the harness edits. */
export const DAY = '2025-03-14';
/** The keywords of its journal. */
export const KEYWORDS = ['idea', 'work'];

/** An edit of the kind a key or the engine proposes, from a selection. */
export function edit(
  from: number,
  to: number,
  insert: string,
  inputType = 'insertText',
  before?: TextSelection,
): ProposedEdit {
  const caret = from + insert.length;
  return {
    from,
    to,
    insert,
    before: before ?? { start: from, end: to },
    selection: { start: caret, end: caret },
    inputType,
    kind: 'step',
  };
}

/** A text area as far as the session uses one. */
class FakeSurface {
  selectionStart = 0;
  selectionEnd = 0;
  constructor(public value: string) {}
  setRangeText(insert: string, from: number, to: number): void {
    this.value = this.value.slice(0, from) + insert + this.value.slice(to);
    this.selectionStart = this.selectionEnd = from + insert.length;
  }
  setSelectionRange(start: number, end: number): void {
    this.selectionStart = start;
    this.selectionEnd = end;
  }
}

/** An editor's session over a real store of one day, with the clip in editing given. */
export function harness(
  text: string,
  filed: readonly FiledKey[],
  editing: number | null,
  filter?: EditFilter,
) {
  const store = createJournalStore({ host: null, storage: null });
  store.replaceState(
    normalizeState({
      version: 2,
      journals: { [DAY]: text },
      keywords: KEYWORDS,
      notebooks: {},
      filed,
    }),
  );
  let newest = text;
  let editingStart = editing;
  const surface = new FakeSurface(text);
  const refusals: Refusal[] = [];
  const view = () => {
    const clips = clipsOf(newest, KEYWORDS);
    const filedNow = store.getState().filed;
    const locked = lockedClipsOf(clips, filedStartsOf(DAY, clips, filedNow), editingStart);
    return { date: DAY, keywords: KEYWORDS, filed: filedNow, locked, editingStart, clips };
  };
  const session = createEditSession(
    {
      surface: () => surface as unknown as HTMLTextAreaElement,
      newest: () => newest,
      recordNewest: (next) => {
        newest = next;
      },
      view,
      setEditingStart: (start) => {
        editingStart = start;
      },
      report: (next, takeBack) => store.saveJournal(DAY, next, takeBack),
      canTakeBack: (effects) => store.canTakeBack(effects),
      refuse: (refusal) => refusals.push(refusal),
      placeCaret: (made, typedByEngine) => {
        if (!typedByEngine) surface.setSelectionRange(made.selection.start, made.selection.end);
      },
    },
    filter,
  );
  /** The engine's own edit of the surface, proposed as the editor's input answer does. */
  const engine = (asked: ProposedEdit): boolean => {
    if (session.refused(asked)) return false;
    const old = surface.value;
    surface.value = editedText(old, asked);
    surface.setSelectionRange(asked.selection.start, asked.selection.end);
    return session.propose(
      editBetween(old, surface.value, { ...asked, selection: asked.selection }),
      true,
    );
  };
  const press = (
    key: string,
    mods: Partial<Record<'shiftKey' | 'ctrlKey' | 'altKey', boolean>> = {},
  ) => {
    const { locked, clips } = view();
    const outcome = keyOutcome(
      { key, code: '', shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...mods },
      {
        text: newest,
        selection: { start: surface.selectionStart, end: surface.selectionEnd },
        clips,
        locked,
        keywords: KEYWORDS,
        trigger: null,
        active: NO_ACTIVE_ITEM,
        tabLeaves: false,
        prefixOf: () => '  ',
      },
    );
    if (outcome.type === 'edit') session.propose(outcome.edit);
    else if (outcome.type === 'check') engine(outcome.edit);
    else if (outcome.type === 'history') session.moveHistory(outcome.direction);
  };
  return {
    store,
    surface,
    session,
    refusals,
    press,
    engine,
    view,
    select: (start: number, end = start) => surface.setSelectionRange(start, end),
    day: () => memberText(store.getState().journals, DAY) ?? '',
    notebook: (slug: string) => memberText(store.getState().notebooks, slug) ?? '',
    text: () => newest,
  };
}
