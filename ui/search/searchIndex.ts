import { isBlank, isFutureDay, isValidDateKey, type JournalState } from '../../model/state';
import { memberText, type TextMap } from '../../model/textMap';

/** A text the journal search looks through: a day by its date key, or a notebook by its slug. */
export interface SearchDocument {
  readonly kind: 'day' | 'notebook';
  /** The date key of the day, or the slug of the notebook. */
  readonly key: string;
  readonly text: string;
  /**
   * The text in lower case, kept so that a search compares lower-case texts without folding them
   * again on every key; null in the rare text whose lower case is longer or shorter (such as a
   * dotted capital I), where offsets would no longer line up with the text's own.
   */
  readonly folded: string | null;
}

/** A document of the index for a text. */
export function searchDocument(
  kind: SearchDocument['kind'],
  key: string,
  text: string,
): SearchDocument {
  const lower = text.toLowerCase();
  return { kind, key, text, folded: lower.length === text.length ? lower : null };
}

/**
 * What the journal search looks through, in the order results are listed: the days with text up
 * to today, newest first, then the notebooks with text by slug. It lives in memory only and is
 * built again from the previous one as the journal changes, reusing every unchanged document.
 */
export interface SearchIndex {
  readonly journals: TextMap;
  readonly notebooks: TextMap;
  readonly today: string;
  readonly days: readonly SearchDocument[];
  readonly books: readonly SearchDocument[];
}

/** The index with nothing in it. */
export const EMPTY_INDEX: SearchIndex = {
  journals: {},
  notebooks: {},
  today: '',
  days: [],
  books: [],
};

// The one place the search reads a text map's names; every text goes through memberText.
function memberNames(map: TextMap): string[] {
  return Object.keys(map);
}

function newestFirst(a: SearchDocument, b: SearchDocument): number {
  return a.key < b.key ? 1 : a.key > b.key ? -1 : 0;
}

function byCharCode(a: SearchDocument, b: SearchDocument): number {
  return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
}

/**
 * The previous documents with their texts taken from the map, when the map holds the same
 * searchable names (typing changes one text on each key); null when a name came, went, or turned
 * blank or back, so the list has to be built afresh.
 */
function sameDocuments(
  map: TextMap,
  previousMap: TextMap,
  previous: readonly SearchDocument[],
  include: (name: string, text: string) => boolean,
): readonly SearchDocument[] | null {
  const names = memberNames(map);
  if (names.length !== memberNames(previousMap).length) return null;
  let included = 0;
  for (const name of names) if (include(name, memberText(map, name) ?? '')) included += 1;
  if (included !== previous.length) return null;
  let changed = false;
  const next: SearchDocument[] = [];
  for (const document of previous) {
    const text = memberText(map, document.key);
    if (text === undefined || !include(document.key, text)) return null;
    if (text === document.text) {
      next.push(document);
    } else {
      changed = true;
      next.push(searchDocument(document.kind, document.key, text));
    }
  }
  return changed ? next : previous;
}

/** The searchable documents of one text map, in order, reusing the previous ones when it can. */
function documentsOf(
  kind: SearchDocument['kind'],
  map: TextMap,
  previousMap: TextMap,
  previous: readonly SearchDocument[],
  include: (name: string, text: string) => boolean,
  order: (a: SearchDocument, b: SearchDocument) => number,
): readonly SearchDocument[] {
  if (map === previousMap) return previous;
  const kept = sameDocuments(map, previousMap, previous, include);
  if (kept !== null) return kept;
  const documents: SearchDocument[] = [];
  for (const name of memberNames(map)) {
    const text = memberText(map, name) ?? '';
    if (include(name, text)) documents.push(searchDocument(kind, name, text));
  }
  return documents.sort(order);
}

/**
 * The search index of a journal on a day, built from the previous index: days and notebooks that
 * did not change are taken over as they are, so keeping it current while the user types costs
 * one pass of identity checks.
 */
export function updateSearchIndex(
  previous: SearchIndex,
  state: Pick<JournalState, 'journals' | 'notebooks'>,
  today: string,
): SearchIndex {
  const { journals, notebooks } = state;
  if (
    journals === previous.journals &&
    notebooks === previous.notebooks &&
    today === previous.today
  ) {
    return previous;
  }
  const sameToday = today === previous.today;
  const days = documentsOf(
    'day',
    journals,
    sameToday ? previous.journals : EMPTY_INDEX.journals,
    sameToday ? previous.days : [],
    (name, text) => isValidDateKey(name) && !isFutureDay(name, today) && !isBlank(text),
    newestFirst,
  );
  const books = documentsOf(
    'notebook',
    notebooks,
    previous.notebooks,
    previous.books,
    (_name, text) => !isBlank(text),
    byCharCode,
  );
  return { journals, notebooks, today, days, books };
}
