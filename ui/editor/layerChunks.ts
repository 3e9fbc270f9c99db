import type { HighlightRun } from './highlight';

/** One drawn run of a layer block: its text, its classes and the locked clip it belongs to. */
export interface ChunkRun {
  readonly text: string;
  readonly className: string | null;
  readonly lockedClip: number | null;
  /** Whether the "(in Editing)" note follows this run. */
  readonly note: boolean;
}

/** A block of whole lines of the highlight layer, with a key that follows its content. */
export interface LayerChunk {
  readonly key: string;
  /** Offset of the block's first character in the text. */
  readonly start: number;
  readonly runs: readonly ChunkRun[];
}

// A key lays out the block it changes again, and at the end of the day that block is drawn anew:
// blocks of a few hundred characters cost WebKitGTK a few milliseconds less a key than blocks of
// a few thousand, and the longest day still has only some hundreds of them.
/** A block is never closed before it holds this many characters. */
const MIN_CHUNK = 256;
/** A block is always closed at the first line feed after it holds this many characters. */
const MAX_CHUNK = 2048;
/** How many characters before a line feed decide whether a block may end there. */
const TAIL = 16;

function mix(hash: number, code: number): number {
  return Math.imul(hash ^ code, 0x01000193) >>> 0;
}

function tailHash(text: string, end: number): number {
  let hash = 0x811c9dc5;
  for (let i = Math.max(0, end - TAIL); i < end; i++) hash = mix(hash, text.charCodeAt(i));
  return hash;
}

function contentKey(text: string, start: number, end: number): string {
  let hash = mix(0x811c9dc5, end - start);
  const head = Math.min(end, start + 32);
  for (let i = start; i < head; i++) hash = mix(hash, text.charCodeAt(i));
  for (let i = Math.max(head, end - 32); i < end; i++) hash = mix(hash, text.charCodeAt(i));
  return hash.toString(36);
}

/**
 * The layer's runs cut into blocks of whole lines, so that an edit redraws and lays out only the
 * blocks it touches. Blocks end only at line feeds in plain text, at places chosen by the text
 * around them rather than by their offsets, so an edit moves no boundary far from itself. The
 * last block carries the extra line feed that shows a final empty line as the surface does.
 * Drawn one after another, the blocks show exactly the text and runs given.
 */
export function layerChunks(
  text: string,
  runs: readonly HighlightRun[],
  noteAfter: number,
): LayerChunk[] {
  const chunks: LayerChunk[] = [];
  const seen = new Map<string, number>();
  let current: ChunkRun[] = [];
  let chunkStart = 0;

  const close = (end: number): void => {
    const base = contentKey(text, chunkStart, end);
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    chunks.push({ key: count === 0 ? base : `${base}.${count}`, start: chunkStart, runs: current });
    current = [];
    chunkStart = end;
  };

  runs.forEach((run, index) => {
    const note = index === noteAfter;
    if (run.className !== null) {
      current.push({
        text: text.slice(run.start, run.end),
        className: run.className,
        lockedClip: run.lockedClip,
        note,
      });
      return;
    }
    let pieceStart = run.start;
    let lineFeed = text.indexOf('\n', Math.max(run.start, chunkStart + MIN_CHUNK - 1));
    while (lineFeed !== -1 && lineFeed < run.end) {
      const end = lineFeed + 1;
      if (end - chunkStart >= MAX_CHUNK || (tailHash(text, lineFeed) & 3) === 0) {
        current.push({
          text: text.slice(pieceStart, end),
          className: null,
          lockedClip: null,
          note: false,
        });
        close(end);
        pieceStart = end;
        lineFeed = text.indexOf('\n', chunkStart + MIN_CHUNK - 1);
      } else {
        lineFeed = text.indexOf('\n', end);
      }
    }
    if (pieceStart < run.end) {
      current.push({
        text: text.slice(pieceStart, run.end),
        className: null,
        lockedClip: null,
        note,
      });
    } else if (note && chunks.length > 0) {
      // The run ended exactly at a block boundary: the note follows the block's last run.
      const last = chunks[chunks.length - 1]!;
      const lastRuns = last.runs.slice();
      const tail = lastRuns[lastRuns.length - 1]!;
      lastRuns[lastRuns.length - 1] = { ...tail, note: true };
      chunks[chunks.length - 1] = { ...last, runs: lastRuns };
    }
  });
  current.push({ text: '\n', className: null, lockedClip: null, note: false });
  close(text.length);
  return chunks;
}
