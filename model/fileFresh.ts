/**
 * The filing steps that add entries: fresh clips filed with a key and an entry, keys given to
 * clips that lack one, and entries that vanished from their notebooks appended again.
 */
import { sameClip } from './clipDiff';
import { countKey, filedClipsOfDay, makeFiledKey, type ClipText, type FiledKey } from './clips';
import { changedPlaces, dayKeys, withDayKeysAppended } from './dayKeys';
import { appendEntry, containsEntry } from './entries';
import { notebookText, withFiled, type FilingStep } from './filingSteps';
import { singleSlot } from './memo';
import { isBlank, writeNotebook, type JournalState } from './state';

/**
 * New clips are filed: each fresh clip whose key the filed list holds fewer times than the day
 * has such clips gets its key and an entry appended to its notebook, without searching the
 * notebook first. With fill, every current clip that lacks a key then gets one, and no notebook
 * changes for those.
 */
export function fileFreshClips(
  state: JournalState,
  dateKey: string,
  current: readonly ClipText[],
  fresh: readonly ClipText[],
  fill: boolean,
): FilingStep<'appended'> {
  if (fresh.length === 0 && (!fill || current.length === 0)) return { state, appended: false };
  if (fresh.length === 0 && isKnownFilled(state.filed, dateKey, current)) {
    return { state, appended: false };
  }
  const wanted = new ClipCounts();
  for (const clip of current) wanted.add(clip.slug, clip.text);
  const held = heldCounts(state.filed, dateKey, wanted);

  let next = state;
  const added: FiledKey[] = [];
  let appended = false;
  const addKey = (clip: ClipText): void => {
    added.push(makeFiledKey(dateKey, clip.slug, clip.text));
    held.add(clip.slug, clip.text);
  };
  for (const clip of fresh) {
    if (held.get(clip.slug, clip.text) >= wanted.get(clip.slug, clip.text)) continue;
    addKey(clip);
    next = writeNotebook(
      next,
      clip.slug,
      appendEntry(notebookText(next, clip.slug), dateKey, clip.text),
    );
    appended = true;
  }
  if (fill) {
    for (const clip of current) {
      const target = wanted.get(clip.slug, clip.text);
      while (held.get(clip.slug, clip.text) < target) addKey(clip);
    }
  }
  next = withFiled(next, withDayKeysAppended(next.filed, dateKey, added));
  if (fill) lastFilled.set({ filed: next.filed, dateKey, clips: current });
  return { state: next, appended };
}

// The last day whose clips were given keys, with the filed list that then held a key for each.
// Filling depends on nothing else, so a later call need only look at what differs from then.
const lastFilled = singleSlot<{
  readonly filed: readonly FiledKey[];
  readonly dateKey: string;
  readonly clips: readonly ClipText[];
}>();

/**
 * Whether the filed list certainly holds a key of the day for each of the clips, as many times as
 * the clips hold it, judged from the last list and clips known to: a clip kind can only come up
 * short when the clips gained one of it or the list lost one of its keys, and only those are
 * counted. False when that cannot be told cheaply.
 */
function isKnownFilled(
  filed: readonly FiledKey[],
  dateKey: string,
  clips: readonly ClipText[],
): boolean {
  const known = lastFilled.get();
  if (known?.dateKey !== dateKey || known.filed.length !== filed.length) return false;
  const suspects: ClipText[] = [];
  if (known.filed !== filed) {
    // A list made from the known one by changing a few of its keys need only be compared there.
    const places = changedPlaces(known.filed, filed) ?? filed.keys();
    for (const i of places) {
      const lost = known.filed[i] as FiledKey;
      if (lost === filed[i]) continue;
      const clip = filedClipsOfDay([lost], dateKey)[0];
      if (clip) suspects.push(clip);
      if (suspects.length > 8) return false;
    }
  }
  // The clips that differ from the known ones, between their common start and common end.
  const before = known.clips;
  let start = 0;
  while (
    start < clips.length &&
    start < before.length &&
    sameClip(clips[start] as ClipText, before[start] as ClipText)
  ) {
    start++;
  }
  let end = 0;
  while (
    end < clips.length - start &&
    end < before.length - start &&
    sameClip(clips[clips.length - 1 - end] as ClipText, before[before.length - 1 - end] as ClipText)
  ) {
    end++;
  }
  if (clips.length - start - end > 8) return false;
  suspects.push(...clips.slice(start, clips.length - end));
  const keys = dayKeys(filed, dateKey);
  for (const suspect of suspects) {
    const key = makeFiledKey(dateKey, suspect.slug, suspect.text);
    const wanted = clips.filter((clip) => sameClip(clip, suspect)).length;
    if (countKey(keys, key) < wanted) return false;
  }
  lastFilled.set({ filed, dateKey, clips });
  return true;
}

/** Numbers of clips by keyword and text. */
class ClipCounts {
  private readonly bySlug = new Map<string, Map<string, number>>();

  get(slug: string, text: string): number {
    return this.bySlug.get(slug)?.get(text) ?? 0;
  }

  has(slug: string, text: string): boolean {
    return this.bySlug.get(slug)?.has(text) ?? false;
  }

  hasSlug(slug: string): boolean {
    return this.bySlug.has(slug);
  }

  add(slug: string, text: string): void {
    let texts = this.bySlug.get(slug);
    if (!texts) this.bySlug.set(slug, (texts = new Map<string, number>()));
    texts.set(text, (texts.get(text) ?? 0) + 1);
  }
}

/** How many keys of the day the filed list holds for each clip that is counted in `of`. */
function heldCounts(filed: readonly FiledKey[], dateKey: string, of: ClipCounts): ClipCounts {
  const prefix = dateKey + '\n';
  const held = new ClipCounts();
  for (const key of dayKeys(filed, dateKey)) {
    const slugEnd = key.indexOf('\n', prefix.length);
    if (slugEnd === -1) continue;
    const slug = key.slice(prefix.length, slugEnd);
    if (!of.hasSlug(slug)) continue;
    const text = key.slice(slugEnd + 1);
    if (of.has(slug, text)) held.add(slug, text);
  }
  return held;
}

/**
 * Entries that vanished from a notebook come back: for each clip whose notebook is not blank
 * and lacks its entry, the entry is appended again and the clip's key added when the filed list
 * has none. A blank notebook is left as the user emptied it.
 */
export function restoreMissingEntries(
  state: JournalState,
  dateKey: string,
  clips: readonly ClipText[],
): FilingStep<'appended'> {
  let next = state;
  let filed: FiledKey[] | null = null;
  let appended = false;
  for (const clip of clips) {
    const notebook = notebookText(next, clip.slug) ?? '';
    if (isBlank(notebook) || containsEntry(notebook, dateKey, clip.text)) continue;
    next = writeNotebook(next, clip.slug, appendEntry(notebook, dateKey, clip.text));
    const key = makeFiledKey(dateKey, clip.slug, clip.text);
    const keys: readonly FiledKey[] = filed ?? next.filed;
    if (!keys.includes(key)) (filed ??= [...next.filed]).push(key);
    appended = true;
  }
  if (!appended) return { state, appended };
  return { state: filed ? withFiled(next, filed) : next, appended };
}
