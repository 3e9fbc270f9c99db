/**
 * The editor tests' one way of writing a text with its selection: a caret as "|", a selection
 * as "[" … "]" around the selected stretch. "ab|c" is the caret after "ab"; "a[bc]" selects "bc".
 */

/** A text and a selection from start to end (equal for a caret). */
export interface MarkedText {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

/** The text and selection a marked text stands for; a text with no mark has the caret at its end. */
export function parseMarked(marked: string): MarkedText {
  const caret = marked.indexOf('|');
  if (caret !== -1) return { text: marked.replace('|', ''), start: caret, end: caret };
  const start = marked.indexOf('[');
  if (start === -1) return { text: marked, start: marked.length, end: marked.length };
  const end = marked.indexOf(']') - 1;
  return { text: marked.replace('[', '').replace(']', ''), start, end };
}

/** The text with its selection written in. */
export function markText(text: string, start: number, end = start): string {
  const [from, to] = start <= end ? [start, end] : [end, start];
  if (from === to) return text.slice(0, from) + '|' + text.slice(from);
  return text.slice(0, from) + '[' + text.slice(from, to) + ']' + text.slice(to);
}
