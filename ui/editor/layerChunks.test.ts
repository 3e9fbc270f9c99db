import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips } from '../../model/clips';
import { editingNoteAfter, highlightRuns, highlightSegments } from './highlight';
import { layerChunks, type LayerChunk } from './layerChunks';

const KEYWORDS = ['idea', 'work'];

function chunksOf(text: string, editing: number | null = null): LayerChunk[] {
  const clips = findClips(text, KEYWORDS);
  const locked = new Set(clips.filter((_, i) => i % 2 === 0).map((c) => c.tokenStart));
  const runs = highlightRuns(text.length, highlightSegments(clips, locked, editing, null));
  return layerChunks(text, runs, editingNoteAfter(runs, clips, editing));
}

/** A day of many lines, with clips, blank lines and long plain paragraphs. */
function bigDay(lines: number): string {
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    if (i % 7 === 0) out.push(`/idea thought number ${i}`, `  more about ${i}`, '');
    else out.push(`Line ${i} of plain writing, with some words ${(i * 7919) % 1000}.`);
  }
  return out.join('\n');
}

const line = fc.oneof(
  fc.constantFrom('', '  ', '/idea a', '/work', '/work b c', '  indented', '\tx', '/misc y'),
  fc.string({ unit: fc.constantFrom('a', 'b', ' ', '/', '-'), maxLength: 300 }),
);
const day = fc.array(line, { maxLength: 120 }).map((lines) => lines.join('\n'));

describe('layerChunks', () => {
  test('draw exactly the runs of the text, then one extra line feed', () => {
    fc.assert(
      fc.property(day, (text) => {
        const clips = findClips(text, KEYWORDS);
        const runs = highlightRuns(text.length, highlightSegments(clips, new Set(), null, null));
        const chunks = layerChunks(text, runs, -1);
        const drawn = chunks.flatMap((chunk) => chunk.runs);
        expect(drawn.map((run) => run.text).join('')).toBe(text + '\n');
        // Styled runs are kept whole and in order; plain runs may be cut at line feeds only.
        expect(drawn.filter((run) => run.className !== null).map((run) => run.text)).toEqual(
          runs.filter((run) => run.className !== null).map((run) => text.slice(run.start, run.end)),
        );
      }),
    );
  });

  test('every block but the last ends with a line feed in plain text, and knows its start', () => {
    const text = bigDay(2000);
    const chunks = chunksOf(text);
    expect(chunks.length).toBeGreaterThan(10);
    let start = 0;
    for (const chunk of chunks) {
      expect(chunk.start).toBe(start);
      start += chunk.runs.reduce((length, run) => length + run.text.length, 0);
    }
    expect(start).toBe(text.length + 1);
    for (const chunk of chunks.slice(0, -1)) {
      const last = chunk.runs.at(-1)!;
      expect(last.className).toBeNull();
      expect(last.text.endsWith('\n')).toBe(true);
    }
  });

  test('keys are unique', () => {
    const text = 'same line\n'.repeat(3000);
    const keys = chunksOf(text).map((chunk) => chunk.key);
    expect(new Set(keys).size).toBe(keys.length);
  });

  test.each([
    ['near the start', 0.1],
    ['in the middle', 0.5],
    ['at the end', 1],
  ])('an edit %s changes only the blocks around it', (_name, where) => {
    const text = bigDay(2000);
    const at = text.indexOf('\n', Math.floor(text.length * where) - 1);
    const edited = at === -1 ? text + 'x' : text.slice(0, at) + ' typed' + text.slice(at);
    const before = new Set(chunksOf(text).map((chunk) => chunk.key));
    const after = chunksOf(edited);
    const changed = after.filter((chunk) => !before.has(chunk.key));
    expect(changed.length).toBeLessThanOrEqual(3);
  });

  test('the note follows the run of the clip in editing, also at a block boundary', () => {
    fc.assert(
      fc.property(day, fc.nat(), (text, pick) => {
        const clips = findClips(text, KEYWORDS);
        fc.pre(clips.length > 0);
        const editing = clips[pick % clips.length]!.tokenStart;
        const notes = chunksOf(text, editing).flatMap((chunk) => chunk.runs.filter((r) => r.note));
        expect(notes).toHaveLength(1);
      }),
    );
  });
});
