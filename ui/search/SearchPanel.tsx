import {
  memo,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { dayLabel } from '../../model/calendar';
import type { JournalState } from '../../model/state';
import { memberText } from '../../model/textMap';
import type { SearchHit } from '../notebook/notebookText';
import { ModalDialog } from '../shell/ModalDialog';
import {
  describeMatch,
  notebookResults,
  searchMatcher,
  type Excerpt,
  type SearchMatcher,
  type SearchResult,
} from './journalSearch';
import type { SearchDocument } from './searchIndex';
import { parseSearchQuery } from './searchQuery';
import { typedDate } from './typedDate';
import { useFoundDocuments } from './useFoundDocuments';
import { useSearchIndex } from './useSearchIndex';

/**
 * The height of one result in pixels. Every result has it, so the list knows where each one is
 * without measuring and draws only those in view.
 */
export const RESULT_HEIGHT = 60;

const resultHeight = { '--result-height': `${RESULT_HEIGHT}px` } as CSSProperties;

/** How many results are drawn from the first one in view: more than the tallest list shows. */
const RESULTS_DRAWN = 12;

/** The list's own space above its first result and below its last, in pixels. */
const LIST_TOP = 4;
const LIST_BOTTOM = 10;

/** What a picked result opens: a day or a notebook, with its first hit to select, if any. */
export interface SearchTarget {
  readonly kind: 'day' | 'notebook';
  readonly key: string;
  readonly hit: SearchHit | null;
}

export interface SearchPanelProps {
  readonly state: JournalState;
  readonly today: string;
  readonly onOpen: (target: SearchTarget) => void;
  readonly onClose: () => void;
}

/** A day named by the search text itself, offered before the results. */
interface DateEntry {
  readonly kind: 'date';
  readonly key: string;
  readonly line: string;
}

type Entry = DateEntry | SearchResult;

/** The long name of a day in the results: weekday, month, day and year. */
function dayName(key: string): string {
  return `${dayLabel(key)}, ${key.slice(0, 4)}`;
}

/** The first line of a day with text, as a date entry shows it. */
function firstLine(text: string | undefined): string {
  const line = (text ?? '').split('\n').find((candidate) => candidate.trim() !== '');
  return line === undefined ? 'Nothing written on this day yet.' : line.slice(0, 160);
}

/**
 * The entries of a search, described only when asked for: the typed date first, then one entry
 * for each matching day, then one for each matching notebook entry. A day's entry is described
 * once and kept, so the results in view are the same values from one drawing to the next; the
 * few notebooks are split into their entries at once.
 */
interface Entries {
  readonly count: number;
  /** How many of them are matching days, and how many notebook entries. */
  readonly days: number;
  readonly notebookEntries: number;
  at(position: number): Entry | null;
}

function searchEntries(
  matcher: SearchMatcher,
  found: readonly SearchDocument[],
  dateKey: string | null,
  dayText: string | undefined,
): Entries {
  const date: DateEntry | null =
    dateKey === null ? null : { kind: 'date', key: dateKey, line: firstLine(dayText) };
  const offset = date === null ? 0 : 1;
  // The days come first in the found documents, then the notebooks.
  let days = 0;
  while (days < found.length && found[days]!.kind === 'day') days += 1;
  const books = found.slice(days).flatMap((notebook) => notebookResults(matcher, notebook));
  const described = new Map<number, SearchResult | null>();
  return {
    count: offset + days + books.length,
    days,
    notebookEntries: books.length,
    at(position) {
      if (date !== null && position === 0) return date;
      if (position - offset >= days) return books[position - offset - days] ?? null;
      const document = found[position - offset];
      if (document === undefined) return null;
      let result = described.get(position);
      if (result === undefined) {
        result = describeMatch(matcher, document);
        described.set(position, result);
      }
      return result;
    },
  };
}

function plural(count: number, one: string): string {
  return `${count} ${one}${count === 1 ? '' : 's'}`;
}

/** The count line: how many days and notebook entries hold the query. */
function countText(days: number, entries: number): string {
  const notebookEntries = entries === 1 ? '1 notebook entry' : `${entries} notebook entries`;
  if (entries === 0) return plural(days, 'day');
  if (days === 0) return notebookEntries;
  return `${plural(days, 'day')} and ${notebookEntries}`;
}

/** An excerpt with its hits marked as the notebook search marks them. */
function ExcerptLine({ excerpt }: { readonly excerpt: Excerpt }) {
  const parts: ReactNode[] = [];
  let at = 0;
  excerpt.hits.forEach((hit, index) => {
    if (hit.start > at) parts.push(excerpt.text.slice(at, hit.start));
    parts.push(
      <mark key={index} className="search-hit">
        {excerpt.text.slice(hit.start, hit.end)}
      </mark>,
    );
    at = hit.end;
  });
  if (at < excerpt.text.length) parts.push(excerpt.text.slice(at));
  return (
    <span className="search-result-line">
      {excerpt.cutBefore && '…'}
      {parts}
      {excerpt.cutAfter && '…'}
    </span>
  );
}

interface ResultRowProps {
  readonly entry: Entry;
  readonly position: number;
  readonly count: number;
  readonly active: boolean;
  /** Set for a chosen result drawn away from those in view: where it sits in the list. */
  readonly top: number | null;
  readonly onPick: (entry: Entry) => void;
}

/** One result: its day or notebook, and its line with the hits marked. */
const ResultRow = memo(function ResultRow({
  entry,
  position,
  count,
  active,
  top,
  onPick,
}: ResultRowProps) {
  return (
    <li
      id={`search-result-${position}`}
      data-index={position}
      role="option"
      aria-selected={active}
      aria-posinset={position + 1}
      aria-setsize={count}
      className={`search-result${active ? ' on' : ''}${top === null ? '' : ' apart'}`}
      style={top === null ? undefined : { top }}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => onPick(entry)}
    >
      <span className="search-result-when">
        {entry.kind === 'notebook' ? (
          <>
            <span className="search-result-kind">Notebook</span> {entry.key}
          </>
        ) : entry.kind === 'date' ? (
          <>
            <span className="search-result-kind">Go to</span> {dayName(entry.key)}
          </>
        ) : (
          dayName(entry.key)
        )}
      </span>
      {entry.kind === 'date' ? (
        <span className="search-result-line">{entry.line}</span>
      ) : (
        <ExcerptLine excerpt={entry.excerpt} />
      )}
    </li>
  );
});

/** The first result in view when the list is scrolled this far. */
function firstInView(scrollTop: number): number {
  return Math.max(0, Math.floor((scrollTop - LIST_TOP) / RESULT_HEIGHT));
}

/**
 * The journal search: a field and the days and notebooks that hold every word of it, newest day
 * first, each with the line of its first hit marked. A typed date is offered first. Arrows move
 * through the results, Enter or a click opens one, Escape closes.
 *
 * The results follow each key at once, in the same frame: the search looks through the matches
 * of the query before it when the query grows, and only the results in view are described and
 * drawn, at a fixed height each, so a key costs the same whether one day matches or all of them.
 */
export function SearchPanel({ state, today, onOpen, onClose }: SearchPanelProps) {
  const index = useSearchIndex(state, today);
  const [query, setQuery] = useState('');
  const [view, setView] = useState({ query: '', active: 0, first: 0 });
  // A new query starts at its first result, at the top of the list.
  const chosen = view.query === query ? view : { active: 0, first: 0 };

  const matcher = useMemo(() => searchMatcher(parseSearchQuery(query)), [query]);
  const found = useFoundDocuments(index, matcher).documents;
  const dateKey = typedDate(query, today);
  const dayText = dateKey === null ? undefined : memberText(state.journals, dateKey);
  const entries = useMemo(
    () => searchEntries(matcher, found, dateKey, dayText),
    [matcher, found, dateKey, dayText],
  );
  const active = Math.max(0, Math.min(chosen.active, entries.count - 1));

  // Where the list is scrolled, as last seen, so that a new query puts it back at the top without
  // asking the engine for its layout on every key; and a scroll the keys asked for, to apply.
  const listRef = useRef<HTMLDivElement>(null);
  const scrolled = useRef(0);
  const scrollTo = useRef<number | null>(null);
  useLayoutEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    const target = scrollTo.current ?? (view.query === query ? null : 0);
    scrollTo.current = null;
    if (target !== null && target !== scrolled.current) {
      list.scrollTop = target;
      scrolled.current = target;
    }
  }, [query, view]);

  const moveTo = (next: number) => {
    const clamped = Math.max(0, Math.min(entries.count - 1, next));
    const list = listRef.current;
    let scrollTop = scrolled.current;
    if (list !== null) {
      const top = LIST_TOP + clamped * RESULT_HEIGHT;
      if (top < scrollTop) scrollTop = top - LIST_TOP;
      else if (top + RESULT_HEIGHT > scrollTop + list.clientHeight) {
        scrollTop = top + RESULT_HEIGHT - list.clientHeight + LIST_BOTTOM;
      }
    }
    scrollTo.current = scrollTop;
    setView({ query, active: clamped, first: firstInView(scrollTop) });
  };

  const onScroll = () => {
    const list = listRef.current;
    if (list === null) return;
    scrolled.current = list.scrollTop;
    const first = firstInView(list.scrollTop);
    if (first !== chosen.first) setView({ query, active, first });
  };

  const open = (entry: Entry | null) => {
    if (entry === null) return;
    if (entry.kind === 'date') onOpen({ kind: 'day', key: entry.key, hit: null });
    else onOpen({ kind: entry.kind, key: entry.key, hit: entry.first });
  };
  // The rows are drawn once for a query; a click reaches the newest `open` through this.
  const opener = useRef(open);
  useLayoutEffect(() => {
    opener.current = open;
  });
  const [onPick] = useState(() => (entry: Entry) => opener.current(entry));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const page = 8;
    const step: Record<string, number> = {
      ArrowDown: active + 1,
      ArrowUp: active - 1,
      PageDown: active + page,
      PageUp: active - page,
    };
    const next = step[event.key];
    if (next !== undefined) {
      event.preventDefault();
      moveTo(next);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      open(entries.count > 0 ? entries.at(active) : null);
    }
  };

  const blank = matcher.terms.length === 0 && dateKey === null;
  const activeId = entries.count > 0 ? `search-result-${active}` : undefined;

  // The results in view, and the chosen one wherever it is, so the field can point at it.
  const start = Math.max(0, Math.min(chosen.first, entries.count - RESULTS_DRAWN));
  const end = Math.min(entries.count, start + RESULTS_DRAWN);
  const rows: ReactNode[] = [];
  const row = (position: number, top: number | null) => {
    const entry = entries.at(position);
    if (entry === null) return;
    rows.push(
      <ResultRow
        key={`${entry.kind}:${entry.key}:${entry.kind === 'date' ? 0 : entry.entryStart}`}
        entry={entry}
        position={position}
        count={entries.count}
        active={position === active}
        top={top}
        onPick={onPick}
      />,
    );
  };
  const apart = (position: number) => LIST_TOP + position * RESULT_HEIGHT;
  if (entries.count > 0 && active < start) row(active, apart(active));
  for (let position = start; position < end; position++) row(position, null);
  if (active >= end && active < entries.count) row(active, apart(active));
  const listPadding = {
    paddingTop: LIST_TOP + start * RESULT_HEIGHT,
    paddingBottom: LIST_BOTTOM + (entries.count - end) * RESULT_HEIGHT,
  };

  return (
    <ModalDialog label="Search the journal" className="search-panel" onClose={onClose}>
      <div className="search-field">
        <input
          role="combobox"
          aria-label="Search the journal"
          aria-expanded={entries.count > 0}
          aria-controls="search-results"
          aria-autocomplete="list"
          aria-activedescendant={activeId}
          placeholder="Search the journal"
          autoComplete="off"
          spellCheck={false}
          autoFocus
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <kbd className="search-key">Esc</kbd>
      </div>
      <p className="search-status" role="status">
        {blank
          ? 'Words find the days that hold them all; "a phrase" in quotes, or a date such as 3 May.'
          : found.length === 0 && dateKey === null
            ? `No matches for “${query.trim()}”.`
            : countText(entries.days, entries.notebookEntries)}
      </p>
      <div
        ref={listRef}
        className="search-results"
        data-query={query}
        style={resultHeight}
        onScroll={onScroll}
      >
        <ul
          id="search-results"
          className="search-list"
          role="listbox"
          aria-label="Search results"
          style={listPadding}
        >
          {rows}
        </ul>
      </div>
    </ModalDialog>
  );
}
