/**
 * The filing steps that carry a filed clip's entry and keys along with its edits: an open clip
 * edited where it stands, an open clip continuing a filed text, and edited closed clips. Each
 * step takes a journal and answers the next with what it did (`FilingStep`).
 */
import { type DayClips, dayClips, filedVersionsOf, type ClipEdit } from './clipDiff';
import { makeFiledKey, type Clip, type FiledKey } from './clips';
import { dayKeys, withDayKeysReplaced } from './dayKeys';
import { replaceLastEntry, replaceOrAppendEntry } from './entries';
import { writeNotebook, type JournalState } from './state';
import { memberText } from './textMap';

/**
 * The journal after a filing step, with the one thing the step tells of what it did: that it
 * changed a notebook entry that was there (`updated`), or that it appended one (`appended`).
 */
export type FilingStep<Told extends 'updated' | 'appended'> = {
  readonly state: JournalState;
} & { readonly [told in Told]: boolean };

/** The text of the slug's notebook, if it has one. */
export function notebookText(state: JournalState, slug: string): string | undefined {
  return memberText(state.notebooks, slug);
}

/** The journal with its filed list replaced (the same journal when it is the same list). */
export function withFiled(state: JournalState, filed: readonly FiledKey[]): JournalState {
  return filed === state.filed ? state : { ...state, filed };
}

function unchanged(state: JournalState): FilingStep<'updated'> {
  return { state, updated: false };
}

/** `updateEditedOpenClip` for the open clips of the two texts, found already. */
export function updateOpenClipInPlace(
  state: JournalState,
  dateKey: string,
  previous: Clip | null,
  next: Clip | null,
): FilingStep<'updated'> {
  if (!next || !previous) return unchanged(state);
  if (previous.tokenStart !== next.tokenStart || previous.slug !== next.slug) {
    return unchanged(state);
  }
  if (previous.text === next.text) return unchanged(state);
  const previousKey = makeFiledKey(dateKey, previous.slug, previous.text);
  const at = dayKeys(state.filed, dateKey).indexOf(previousKey);
  if (at === -1) return unchanged(state);
  const notebook = replaceLastEntry(
    notebookText(state, next.slug) ?? '',
    dateKey,
    previous.text,
    next.text,
  );
  const nextKey = makeFiledKey(dateKey, next.slug, next.text);
  const filed = withDayKeysReplaced(state.filed, dateKey, () => [at], nextKey);
  return {
    state: withFiled(writeNotebook(state, next.slug, notebook), filed),
    updated: true,
  };
}

/**
 * A filed open clip edited where it stands: when the open clip before and after the edit start
 * at the same token with the same keyword, their texts differ and the earlier text is filed, its
 * entry is replaced by the new text's entry and the first equal key by the new key. The notebook
 * is written even when the entry was not found, which creates an absent notebook empty.
 */
export function updateEditedOpenClip(
  state: JournalState,
  dateKey: string,
  previousText: string,
  nextText: string,
): FilingStep<'updated'> {
  if (previousText === nextText) return unchanged(state);
  return updateOpenClipInPlace(
    state,
    dateKey,
    dayClips(previousText, state.keywords).open,
    dayClips(nextText, state.keywords).open,
  );
}

/** `extendFiledOpenClip` for the clips of the day, found already. */
export function extendFiledOpen(
  state: JournalState,
  dateKey: string,
  day: DayClips,
): FilingStep<'updated'> {
  const open = day.open;
  if (!open) return unchanged(state);
  const versions = filedVersionsOf(open, state.filed, dateKey).filter(
    (pair) => pair.text !== open.text,
  );
  if (versions.length === 0) return unchanged(state);
  // A key that a closed clip of the day with the same text stands for belongs to that clip, not
  // to an earlier version of the open clip. Taking it over would replace that clip's entry, and
  // each commit would append it again and the next take it over again.
  const spare = new Map<string, number>();
  for (const pair of versions) spare.set(pair.text, (spare.get(pair.text) ?? 0) + 1);
  for (const clip of day.closed) {
    if (clip.slug === open.slug && spare.has(clip.text)) {
      spare.set(clip.text, (spare.get(clip.text) ?? 0) - 1);
    }
  }
  const base = versions.findLast((pair) => (spare.get(pair.text) ?? 0) > 0);
  if (!base) return unchanged(state);
  const notebook = replaceLastEntry(
    notebookText(state, open.slug) ?? '',
    dateKey,
    base.text,
    open.text,
  );
  const fromKey = makeFiledKey(dateKey, base.slug, base.text);
  const toKey = makeFiledKey(dateKey, open.slug, open.text);
  const count = spare.get(base.text) ?? 0;
  const filed = withDayKeysReplaced(
    state.filed,
    dateKey,
    (keys) => lastIndexesOf(keys, fromKey, count),
    toKey,
  );
  return {
    state: withFiled(writeNotebook(state, open.slug, notebook), filed),
    updated: true,
  };
}

/** The indexes of the last count elements equal to the key, or of all when there are fewer. */
function lastIndexesOf(keys: readonly FiledKey[], key: FiledKey, count: number): number[] {
  const indexes: number[] = [];
  for (let i = keys.length - 1; i >= 0 && indexes.length < count; i--) {
    if (keys[i] === key) indexes.push(i);
  }
  return indexes;
}

/** The indexes of every element equal to the key. */
function indexesOf(keys: readonly FiledKey[], key: FiledKey): number[] {
  const indexes: number[] = [];
  keys.forEach((element, i) => {
    if (element === key) indexes.push(i);
  });
  return indexes;
}

/**
 * An open clip that continues a filed text of the same day and keyword by whole lines takes over
 * that filing: the entry of the last such filed text is replaced by the open clip's entry, and
 * that text's keys become the open clip's key. Keys that closed clips of the day with the same
 * text stand for (one per such clip) stay theirs: only the keys beyond those are taken, the last
 * ones first, and a text with none beyond those is not taken at all.
 */
export function extendFiledOpenClip(
  state: JournalState,
  dateKey: string,
  dayText: string,
): FilingStep<'updated'> {
  return extendFiledOpen(state, dateKey, dayClips(dayText, state.keywords));
}

/**
 * The entries and keys of filed clips follow their edits: each edited clip's entry is replaced
 * (or appended again when it is missing from a notebook that is not blank), and every key of the
 * old text becomes the key of the new text, whether or not the notebook changed.
 */
export function applyClipEdits(
  state: JournalState,
  dateKey: string,
  edits: readonly ClipEdit[],
): FilingStep<'updated'> {
  let next = state;
  let updated = false;
  for (const { from, to } of edits) {
    const current = notebookText(next, to.slug) ?? '';
    const notebook = replaceOrAppendEntry(current, dateKey, from.text, to.text);
    if (notebook !== current) {
      next = writeNotebook(next, to.slug, notebook);
      updated = true;
    }
    const fromKey = makeFiledKey(dateKey, from.slug, from.text);
    const toKey = makeFiledKey(dateKey, to.slug, to.text);
    if (fromKey !== toKey) {
      const filed = withDayKeysReplaced(
        next.filed,
        dateKey,
        (keys) => indexesOf(keys, fromKey),
        toKey,
      );
      next = withFiled(next, filed);
    }
  }
  return { state: next, updated };
}
