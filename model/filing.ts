/**
 * The filing engine's entry points: what an edit of a day, a commit of a day and a commit of
 * every day do to the notebooks and the filed keys. The parts they are made of live in
 * `entries.ts` (entry texts), `clipDiff.ts` (how clips before and after relate),
 * `filingSteps.ts` and `fileFresh.ts` (the steps).
 */
import { diffClips, dayClips, filedVersionsOf, previousClips } from './clipDiff';
import { fileFreshClips, restoreMissingEntries } from './fileFresh';
import { applyClipEdits, extendFiledOpen, updateOpenClipInPlace } from './filingSteps';
import { applyJournal, isBlank, type JournalState } from './state';
import { memberNames, memberText } from './textMap';

export {
  appendEntry,
  containsEntry,
  formatEntry,
  logDate,
  replaceLastEntry,
  replaceOrAppendEntry,
} from './entries';
export {
  diffClips,
  extendsByLines,
  openClipFiledClips,
  previousClips,
  type ClipDiff,
  type ClipEdit,
} from './clipDiff';
export {
  applyClipEdits,
  extendFiledOpenClip,
  updateEditedOpenClip,
  type FilingStep,
} from './filingSteps';
export { fileFreshClips, restoreMissingEntries } from './fileFresh';

/** The journal after a commit, and whether the commit filed or changed any notebook entry. */
export interface FilingResult {
  readonly state: JournalState;
  readonly filedNew: boolean;
}

/**
 * The journal after an edit of a day from the previous to the new text: the day takes the new
 * text (or is removed when it is blank), a filed open clip carries its entry along, edited filed
 * clips update their entries, clips that have just been closed are filed, and every closed clip
 * of the day has a key. The open clip itself is filed only by a commit.
 */
export function applyJournalWithFiling(
  state: JournalState,
  dateKey: string,
  previousText: string,
  nextText: string,
): JournalState {
  const keywords = state.keywords;
  const before = dayClips(previousText, keywords);
  const after = previousText === nextText ? before : dayClips(nextText, keywords);

  const s1 = applyJournal(state, dateKey, nextText);
  const s2 =
    previousText === nextText
      ? s1
      : updateOpenClipInPlace(s1, dateKey, before.open, after.open).state;
  const s3 = extendFiledOpen(s2, dateKey, after).state;
  const previous = previousClips(before.closed, filedVersionsOf(before.open, s3.filed, dateKey));
  const { fresh, edits } = diffClips(previous, after.closed);
  const s4 = applyClipEdits(s3, dateKey, edits).state;
  return fileFreshClips(s4, dateKey, after.closed, fresh, true).state;
}

/**
 * The journal after its day is committed (the user leaves it): every clip of the day with text is
 * filed, the open one included; an open clip that was filed carries its entry along; entries that
 * vanished from notebooks that are not blank are appended again. Reports whether any notebook
 * entry was filed, changed or restored.
 */
export function applyOpenClipFiling(
  state: JournalState,
  dateKey: string,
  dayText: string,
): FilingResult {
  const day = dayClips(dayText, state.keywords);
  const r1 = extendFiledOpen(state, dateKey, day);
  const all = day.all.filter((clip) => !isBlank(clip.text));
  const previous = previousClips(day.closed, filedVersionsOf(day.open, r1.state.filed, dateKey));
  const { fresh, edits } = diffClips(previous, all);
  const r2 = applyClipEdits(r1.state, dateKey, edits);
  const r3 = fileFreshClips(r2.state, dateKey, all, fresh, false);
  const r4 = restoreMissingEntries(r3.state, dateKey, all);
  return {
    state: r4.state,
    filedNew: r3.appended || r1.updated || r2.updated || r4.appended,
  };
}

/**
 * The journal after every day is committed, oldest name first, as before the window closes.
 * Reports whether any commit filed, changed or restored an entry.
 */
export function applyAllOpenClipFiling(state: JournalState): FilingResult {
  const names = memberNames(state.journals).sort();
  let next = state;
  let filedNew = false;
  for (const name of names) {
    const text = memberText(state.journals, name) ?? '';
    if (text === '') continue;
    const result = applyOpenClipFiling(next, name, text);
    next = result.state;
    filedNew ||= result.filedNew;
  }
  return { state: next, filedNew };
}
