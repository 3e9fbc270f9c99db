import type { LayerChunk } from './layerChunks';

/** The block data each drawn block of lines now stands for. */
const current = new WeakMap<Element, LayerChunk>();
/** The start its `data-locked-clip` marks were last written for. */
const written = new WeakMap<Element, number>();

/**
 * Writes the `data-locked-clip` marks of a drawn block: the token start of its clip on every run
 * of a locked clip, and none on other runs.
 */
export function writeLockedMarks(block: Element, chunk: LayerChunk): void {
  current.set(block, chunk);
  written.set(block, chunk.start);
  let index = 0;
  for (const run of chunk.runs) {
    if (run.className === null) continue;
    let span = block.children[index++];
    while (span?.classList.contains('clip-editing-note')) span = block.children[index++];
    if (span === undefined) return;
    if (run.lockedClip === null) span.removeAttribute('data-locked-clip');
    else span.setAttribute('data-locked-clip', String(run.lockedClip));
  }
}

/**
 * Records what a drawn block stands for after an edit elsewhere moved it. Its marks are brought
 * up to date later, by `syncLockedMarks`: typing in the middle of a long day moves every block
 * after the caret, and rewriting all their marks on each key press would cost more than the key.
 * Answers whether the block's marks are now behind.
 */
export function noteMovedBlock(block: Element, chunk: LayerChunk): boolean {
  current.set(block, chunk);
  return written.get(block) !== chunk.start;
}

/** Brings the marks of every block of the layer up to date with where the block now stands. */
export function syncLockedMarks(layer: Element): void {
  for (const block of layer.querySelectorAll('.layer-block')) {
    const chunk = current.get(block);
    if (chunk !== undefined && written.get(block) !== chunk.start) writeLockedMarks(block, chunk);
  }
}
