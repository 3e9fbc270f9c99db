/**
 * The single-document Markdown form of a whole journal: the export document and its reading
 * back. The document lists the keywords, every notebook and every day under fixed headings, so it
 * reads well as plain Markdown and parses again. Import rebuilds the record of filed clips from
 * the days, taking every closed clip as filed.
 */
import { closedClips, makeFiledKey, type FiledKey } from '../model/clips';
import {
  isBlank,
  isValidDateKey,
  isValidSlug,
  normalizeSlug,
  trimText,
  type JournalState,
} from '../model/state';
import { memberEntries, textMapFromEntries } from '../model/textMap';
import { normalizeNewlines } from './folder';

/** The title line of an export, searched for anywhere in a document (one per line). */
export const EXPORT_TITLE_PATTERN = /^#\s+Dovrel\s*$/m;

/**
 * A heading line of one to three number signs: group 1 the signs, group 2 the title. The title
 * starts after the whole run of white space (the look-ahead matches what the greedy run would
 * give anyway), so a long line that is no heading is refused in one pass instead of being tried
 * again at every shorter run.
 */
export const HEADING_PATTERN = /^(#{1,3})\s+(?!\s)(.*)$/;

/** A line of the keywords section: a hyphen, a blank, an optional slash and the name. */
export const KEYWORD_LINE_PATTERN = /^\s*-\s+\/?(\p{L}[\p{L}\p{M}\p{Nd}-]*)\s*$/u;

const TITLE = '# Dovrel';

function byCharacters(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
const EMPTY_JOURNAL = 'Nothing written yet.';

// Days are listed newest first by the locale-aware comparison; for date keys this is plain
// character order.
const dayOrder = new Intl.Collator();

/**
 * The export document of a journal: the title, then the keywords in their order, every notebook
 * in character order of its slug and every day newest first, each under its heading with its
 * stored text unchanged and followed by an empty line; "Nothing written yet." stands in for a
 * journal with none of these. Lines are joined by single line feeds, so the document ends with
 * one line feed after its last text.
 */
export function journalToMarkdown(state: JournalState): string {
  const lines: string[] = [TITLE, ''];
  if (state.keywords.length > 0) {
    lines.push('## Keywords', '');
    for (const slug of state.keywords) lines.push(`- /${slug}`);
    lines.push('');
  }
  const notebooks = memberEntries(state.notebooks).sort(([a], [b]) => byCharacters(a, b));
  if (notebooks.length > 0) {
    lines.push('## Notebooks', '');
    for (const [slug, text] of notebooks) lines.push(`### /${slug}`, '', text, '');
  }
  const days = memberEntries(state.journals).sort(([a], [b]) => dayOrder.compare(b, a));
  if (days.length > 0) {
    lines.push('## Journal', '');
    for (const [date, text] of days) lines.push(`### ${date}`, '', text, '');
  }
  if (lines.length === 2) lines.push(EMPTY_JOURNAL, '');
  return lines.join('\n');
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/**
 * The file name an export is offered under: "dovrel-", the date of the moment in UTC written as
 * a date key, and ".md". Near midnight the UTC date may differ from the local day.
 */
export function exportFileName(moment: Date = new Date()): string {
  if (Number.isNaN(moment.getTime())) throw new RangeError('The export date is not a valid date.');
  const year = String(moment.getUTCFullYear()).padStart(4, '0');
  const month = twoDigits(moment.getUTCMonth() + 1);
  const day = twoDigits(moment.getUTCDate());
  return `dovrel-${year}-${month}-${day}.md`;
}

type Section = 'none' | 'keywords' | 'notebooks' | 'journal';

/** A text with exactly one line feed at its end, unless it is empty. */
function withFinalLineFeed(text: string): string {
  return text === '' || text.endsWith('\n') ? text : `${text}\n`;
}

/** The body of an entry: its lines without one empty line at each edge. */
function entryBody(buffer: readonly string[]): string {
  const start = buffer[0] === '' ? 1 : 0;
  const end =
    buffer.length > start && buffer[buffer.length - 1] === '' ? buffer.length - 1 : buffer.length;
  return buffer.slice(start, end).join('\n');
}

/**
 * The journal an export document describes, or null when the text holds no title line. Days,
 * keywords and notebooks are read under their headings; lines that fit nowhere are dropped, a
 * later entry of a day or notebook replaces an earlier one, and a day whose body is blank is not
 * taken. Every day and every non-empty notebook text ends with a line feed. The record of filed
 * clips is rebuilt: one key for each closed clip of each day, in document order.
 */
export function markdownToState(text: string): JournalState | null {
  let document = normalizeNewlines(text);
  if (document.startsWith('\uFEFF')) document = document.slice(1);
  if (!EXPORT_TITLE_PATTERN.test(document)) return null;

  const keywords = new Set<string>();
  const notebooks = new Map<string, string>();
  const days = new Map<string, string>();
  let section: Section = 'none';
  let notebook: string | null = null;
  let day: string | null = null;
  let buffer: string[] = [];

  const finishEntry = (): void => {
    if (notebook !== null || day !== null) {
      const body = entryBody(buffer);
      // A later entry of the same name replaces the earlier one and takes its place in the order.
      if (notebook !== null) {
        notebooks.delete(notebook);
        notebooks.set(notebook, withFinalLineFeed(body));
      } else if (day !== null && !isBlank(body)) {
        days.delete(day);
        days.set(day, withFinalLineFeed(body));
      }
    }
    notebook = null;
    day = null;
    buffer = [];
  };

  for (const line of document.split('\n')) {
    const heading = HEADING_PATTERN.exec(line);
    if (heading) {
      const level = (heading[1] ?? '').length;
      const title = trimText(heading[2] ?? '');
      if (level === 1 && title === 'Dovrel') continue;
      if (level === 2 && title === 'Keywords' && section === 'none') {
        finishEntry();
        section = 'keywords';
        continue;
      }
      if (level === 2 && title === 'Notebooks' && (section === 'none' || section === 'keywords')) {
        finishEntry();
        section = 'notebooks';
        continue;
      }
      if (level === 2 && title === 'Journal' && section !== 'journal') {
        finishEntry();
        section = 'journal';
        continue;
      }
      if (level === 3 && section === 'notebooks' && title.startsWith('/')) {
        finishEntry();
        const slug = normalizeSlug(title.slice(1));
        // An entry under a name that is no slug is dropped up to the next heading.
        if (isValidSlug(slug)) notebook = slug;
        continue;
      }
      if (level === 3 && section === 'journal' && isValidDateKey(title)) {
        finishEntry();
        day = title;
        continue;
      }
    }
    if (section === 'keywords') {
      const match = KEYWORD_LINE_PATTERN.exec(line);
      const slug = match ? normalizeSlug(match[1] ?? '') : '';
      if (isValidSlug(slug)) keywords.add(slug);
      continue;
    }
    if (notebook !== null || day !== null) buffer.push(line);
  }
  finishEntry();

  // Every name gathered above is already what `parseState` would make of it (valid date keys,
  // normalised slugs, keywords once each), so the state is built directly: the same value as
  // reading its JSON form, without writing and parsing the whole journal once more.
  const state: JournalState = {
    version: 2,
    journals: textMapFromEntries(days),
    keywords: [...keywords],
    notebooks: textMapFromEntries(notebooks),
    filed: [],
  };
  const filed: FiledKey[] = [];
  for (const [date, dayText] of memberEntries(state.journals)) {
    for (const clip of closedClips(dayText, state.keywords)) {
      filed.push(makeFiledKey(date, clip.slug, clip.text));
    }
  }
  return { ...state, filed };
}
