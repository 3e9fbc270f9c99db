/**
 * Notebook entries: the dated text a filed clip becomes in its keyword's notebook, and the ways
 * the filing finds, appends and replaces one.
 */
import { singleSlot } from './memo';
import { isBlank } from './state';

const EM_DASH = '\u2014';

/** The head of every entry filed on the day: the date key, a space, an em dash and a space. */
export function logDate(dateKey: string): string {
  return `${dateKey} ${EM_DASH} `;
}

function withoutTrailingLineFeeds(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x0a) end--;
  return end === text.length ? text : text.slice(0, end);
}

/**
 * The notebook entry of a clip text filed on the day: the log date and the first line, each
 * further line on its own line after a tab, and an empty line to close the entry.
 */
export function formatEntry(dateKey: string, clipText: string): string {
  const lines = withoutTrailingLineFeeds(clipText).split('\n');
  return logDate(dateKey) + lines.join('\n\t') + '\n\n';
}

/**
 * The notebook text with the clip's entry added at the end, always starting on a line of its
 * own; the entry alone when the notebook is absent or empty.
 */
export function appendEntry(
  notebook: string | undefined,
  dateKey: string,
  clipText: string,
): string {
  const entry = formatEntry(dateKey, clipText);
  if (!notebook) return entry;
  return notebook.endsWith('\n') ? notebook + entry : notebook + '\n' + entry;
}

/**
 * The notebook text with the last occurrence of the previous clip text's entry replaced by the
 * new clip text's entry; the notebook text unchanged when it holds no such entry.
 */
export function replaceLastEntry(
  notebook: string,
  dateKey: string,
  previousText: string,
  nextText: string,
): string {
  const previous = formatEntry(dateKey, previousText);
  const known = lastReplaced.get();
  let head: string;
  let tail: string;
  if (
    known?.notebook === notebook &&
    known.entry === previous &&
    !occursAfter(previous, known.tail)
  ) {
    ({ head, tail } = known);
  } else {
    const at = notebook.lastIndexOf(previous);
    if (at === -1) return notebook;
    head = notebook.slice(0, at);
    tail = notebook.slice(at + previous.length);
  }
  const entry = formatEntry(dateKey, nextText);
  const replaced = head + entry + tail;
  lastReplaced.set({ notebook: replaced, head, entry, tail });
  return replaced;
}

// The last replacement's notebook as the text before the entry, the entry and the text after it.
// Typing in a filed clip replaces its entry on every key: the next key finds the entry there
// without reading the whole notebook, and joins the same pieces again without copying them.
const lastReplaced = singleSlot<{
  readonly notebook: string;
  readonly head: string;
  readonly entry: string;
  readonly tail: string;
}>();

/** Whether the entry occurs again in itself followed by the tail, starting after its own start. */
function occursAfter(entry: string, tail: string): boolean {
  return tail.includes(entry) || (entry + tail.slice(0, entry.length - 1)).indexOf(entry, 1) !== -1;
}

/** Whether the notebook text is not empty and holds the clip's entry, exactly, anywhere. */
export function containsEntry(
  notebook: string | undefined,
  dateKey: string,
  clipText: string,
): boolean {
  return !!notebook && notebook.includes(formatEntry(dateKey, clipText));
}

/**
 * The notebook text after a filed clip changed from the previous to the new text: the old entry
 * replaced where it is; when it is gone, the new entry appended, unless the notebook already
 * holds it or is blank (an emptied notebook stays empty).
 */
export function replaceOrAppendEntry(
  notebook: string,
  dateKey: string,
  previousText: string,
  nextText: string,
): string {
  const replaced = replaceLastEntry(notebook, dateKey, previousText, nextText);
  if (replaced !== notebook) return replaced;
  if (isBlank(notebook) || containsEntry(notebook, dateKey, nextText)) return notebook;
  return appendEntry(notebook, dateKey, nextText);
}
