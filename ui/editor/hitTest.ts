import { syncLockedMarks } from './lockedMarks';

function contains(rect: DOMRect, x: number, y: number): boolean {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

/**
 * The token start of the locked clip the highlight layer draws under a viewport point, or null.
 * Looks through the layer's runs marked with `data-locked-clip`, in drawing order, and tests each
 * line fragment of a run, edges included. Only the blocks of lines level with the point are
 * searched, since a run never leaves its block. Marks that lag behind an edit are brought up to
 * date first.
 */
export function lockedClipAt(layer: HTMLElement | null, x: number, y: number): number | null {
  if (layer === null) return null;
  syncLockedMarks(layer);
  const blocks = layer.querySelectorAll<HTMLElement>('.layer-block');
  for (const block of blocks) {
    const box = block.getBoundingClientRect();
    if (y < box.top || y > box.bottom) continue;
    for (const run of block.querySelectorAll<HTMLElement>('[data-locked-clip]')) {
      for (const rect of run.getClientRects()) {
        if (!contains(rect, x, y)) continue;
        const start = Number(run.dataset.lockedClip);
        if (Number.isFinite(start) && run.dataset.lockedClip !== '') return start;
      }
    }
  }
  return null;
}
