import { useEffect, useRef, useState } from 'react';
import type { CaretBox } from './measure';
import { LOCKED_CLIP_TIP } from './editFilter';
import { lockedClipAt, tipTopBesideClip } from './hitTest';

/** How long the tip stays when it tells why an edit was refused. */
const REFUSAL_TIP_MS = 2000;
/** A longer message stays a little longer, to be read. */
const LONG_REFUSAL_TIP_MS = 3500;

/** The tip shown at a locked clip, in viewport pixels, for one day. */
export interface ClipTip {
  readonly date: string;
  readonly top: number;
  readonly left: number;
  readonly text: string;
}

/** The tip and the answers that show and hide it. */
export interface ClipTipControls {
  /** The tip to draw, or null. */
  readonly tip: ClipTip | null;
  /** Shows the tip while the pointer is over a locked clip, and hides it elsewhere. */
  readonly onPointerMove: (x: number, y: number, lockedStarts: ReadonlySet<number>) => void;
  /** Tells for a moment, just under a caret box, why an edit was refused. */
  readonly tell: (box: CaretBox, text: string) => void;
  readonly hide: () => void;
}

/**
 * The "double click to edit." tip of a day's editor: over a locked clip while the pointer is on
 * it, and for a moment under the caret when an edit was refused, then in the words that say why.
 */
export function useClipTip(date: string, layer: () => HTMLElement | null): ClipTipControls {
  const [tip, setTip] = useState<ClipTip | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return {
    tip: tip !== null && tip.date === date ? tip : null,
    onPointerMove(x, y, lockedStarts) {
      const hit = lockedClipAt(layer(), x, y);
      clearTimeout(timer.current);
      if (hit !== null && lockedStarts.has(hit)) {
        // Beside the clip, never over its words.
        const top = tipTopBesideClip(layer(), hit) ?? y + 14;
        setTip({ date, top, left: x + 10, text: LOCKED_CLIP_TIP });
      } else {
        setTip(null);
      }
    },
    tell(box, text) {
      // Under the caret's line, or beside the locked clip the caret is in.
      const at = lockedClipAt(layer(), box.left + 1, box.top + box.height / 2);
      const top = (at === null ? null : tipTopBesideClip(layer(), at)) ?? box.top + box.height + 4;
      setTip({ date, top, left: box.left, text });
      clearTimeout(timer.current);
      const ms = text === LOCKED_CLIP_TIP ? REFUSAL_TIP_MS : LONG_REFUSAL_TIP_MS;
      timer.current = setTimeout(() => setTip(null), ms);
    },
    hide() {
      clearTimeout(timer.current);
      setTip(null);
    },
  };
}
