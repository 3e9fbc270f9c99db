import type { FiledKey } from './clips';
import { differingNames, memberText, withMember, withoutMember } from './textMap';
import type { JournalState } from './state';

/** One notebook's text before and after an edit; undefined where the notebook did not exist. */
export interface NotebookChange {
  readonly slug: string;
  readonly before: string | undefined;
  readonly after: string | undefined;
}

/**
 * What filing did along with one edit of a day: the notebooks it changed and the filed keys
 * before and after. An edit's undo takes it back, so that the notebooks and the filed keys read
 * again as they did before that edit.
 */
export interface FilingEffect {
  readonly notebooks: readonly NotebookChange[];
  readonly filedBefore: readonly FiledKey[];
  readonly filedAfter: readonly FiledKey[];
}

function sameKeys(a: readonly FiledKey[], b: readonly FiledKey[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * What changed in the notebooks and the filed keys from one journal to the next, or null when
 * neither changed (the day texts are not part of it).
 */
export function filingEffectOf(before: JournalState, after: JournalState): FilingEffect | null {
  const notebooksChanged = before.notebooks !== after.notebooks;
  if (!notebooksChanged && sameKeys(before.filed, after.filed)) return null;
  const notebooks = notebooksChanged
    ? differingNames(before.notebooks, after.notebooks).map((slug) => ({
        slug,
        before: memberText(before.notebooks, slug),
        after: memberText(after.notebooks, slug),
      }))
    : [];
  if (notebooks.length === 0 && sameKeys(before.filed, after.filed)) return null;
  return { notebooks, filedBefore: before.filed, filedAfter: after.filed };
}

/**
 * The effect of two edits made one after the other, as one: each notebook from what it read
 * before the first to what it read after the second. Null when together they changed nothing.
 */
export function joinFilingEffects(
  first: FilingEffect | null,
  second: FilingEffect | null,
): FilingEffect | null {
  if (first === null) return second;
  if (second === null) return first;
  const changes = new Map<string, NotebookChange>();
  for (const change of first.notebooks) changes.set(change.slug, change);
  for (const change of second.notebooks) {
    const earlier = changes.get(change.slug);
    changes.set(change.slug, earlier === undefined ? change : { ...earlier, after: change.after });
  }
  const notebooks = [...changes.values()].filter((change) => change.before !== change.after);
  if (notebooks.length === 0 && sameKeys(first.filedBefore, second.filedAfter)) return null;
  return { notebooks, filedBefore: first.filedBefore, filedAfter: second.filedAfter };
}

/**
 * The journal with an effect taken back: its notebooks and filed keys as they were before it.
 * Null when the journal no longer holds what the effect left (a notebook or the filed keys were
 * changed since), so that nothing written after it is lost.
 */
export function revertFilingEffect(state: JournalState, effect: FilingEffect): JournalState | null {
  if (!sameKeys(state.filed, effect.filedAfter)) return null;
  let notebooks = state.notebooks;
  for (const change of effect.notebooks) {
    if (memberText(notebooks, change.slug) !== change.after) return null;
    notebooks =
      change.before === undefined
        ? withoutMember(notebooks, change.slug)
        : withMember(notebooks, change.slug, change.before);
  }
  return { ...state, notebooks, filed: effect.filedBefore };
}

/** The effects of several edits taken back, newest first; null when any of them cannot be. */
export function revertFilingEffects(
  state: JournalState,
  effects: readonly FilingEffect[],
): JournalState | null {
  let next: JournalState | null = state;
  for (const effect of effects) {
    next = revertFilingEffect(next, effect);
    if (next === null) return null;
  }
  return next;
}
