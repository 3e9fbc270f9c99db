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

/** The height kept for the clip tip where it is placed beside a clip, in pixels. */
const TIP_ROOM = 32;

/**
 * Where a tip belongs that must not cover the locked clip of the token start: just under the
 * clip's last line, or just above its first when there is no room below in the window. Null
 * when the layer draws no such clip.
 */
export function tipTopBesideClip(layer: HTMLElement | null, start: number): number | null {
  if (layer === null) return null;
  let top = Infinity;
  let bottom = -Infinity;
  for (const run of layer.querySelectorAll<HTMLElement>(`[data-locked-clip="${start}"]`)) {
    for (const rect of run.getClientRects()) {
      top = Math.min(top, rect.top);
      bottom = Math.max(bottom, rect.bottom);
    }
  }
  if (!Number.isFinite(top)) return null;
  return bottom + TIP_ROOM <= window.innerHeight ? bottom + 4 : Math.max(0, top - TIP_ROOM);
}
