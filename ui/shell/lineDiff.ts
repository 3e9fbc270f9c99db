/**
 * Two texts compared line by line, for showing where a kept or conflicting version differs from
 * today's text. The comparison itself is the `diff` library's.
 */
import { diffLines } from 'diff';

/** One line of a comparison: in both texts, only in the first ("old") or only in the second. */
export interface DiffLine {
  readonly kind: 'same' | 'old' | 'new';
  readonly text: string;
}

/**
 * The lines of `older` and `newer` in one sequence: lines both hold once, and where they differ
 * the older text's lines and then the newer text's. A final line feed makes no line of its own.
 */
export function compareLines(older: string, newer: string): DiffLine[] {
  const lines: DiffLine[] = [];
  for (const part of diffLines(older, newer)) {
    const kind = part.added ? 'new' : part.removed ? 'old' : 'same';
    const body = part.value.endsWith('\n') ? part.value.slice(0, -1) : part.value;
    for (const text of body.split('\n')) lines.push({ kind, text });
  }
  return lines;
}

/** Whether two texts differ in any line. */
export function differs(older: string, newer: string): boolean {
  return compareLines(older, newer).some((line) => line.kind !== 'same');
}
