import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import type { EditorParts } from './editorParts';
import { layerCharBox, measureCaret, menuPlacement, type MenuPlacement } from './measure';

/** The keyword menu's place and the answers that keep the layer under the surface. */
export interface LayerSync {
  readonly menuPosition: MenuPlacement;
  readonly menuRef: RefObject<HTMLDivElement | null>;
  /** Copies the surface's scroll offsets to the layer; the surface's scroll answer. */
  readonly onScroll: () => void;
}

/**
 * Keeps the layer scrolled as the surface is and the keyword menu by the slash being typed:
 * under its line, or above it when it does not fit below. The layer has the slash drawn already;
 * laying the whole day out again in a copy of the surface, on every key typed after the slash,
 * is left for when it has not.
 */
/** What the layer and the menu are placed again for when it changes. */
export interface LayerSyncSources {
  readonly text: string;
  readonly caret: number;
  readonly slashIndex: number;
  readonly query: string;
  readonly chunks: unknown;
  readonly itemCount: number;
}

export function useLayerSync(parts: EditorParts, sources: LayerSyncSources): LayerSync {
  const { face: faceRef, layer: layerRef, live, layerBlocks } = parts;
  const menuRef = useRef<HTMLDivElement>(null);
  const [menuPosition, setMenuPosition] = useState<MenuPlacement>({
    top: 0,
    left: 0,
    maxHeight: null,
  });

  // Both read refs alone, so they keep their identity and the effects below run only for their
  // own reasons.
  const placeMenu = useCallback((): void => {
    const face = faceRef.current;
    const at = live.current.slashIndex;
    if (at === -1 || face === null) return;
    const [highlight, starts] = layerBlocks();
    const box = layerCharBox(highlight, starts, at) ?? measureCaret(face, at);
    const menu = menuRef.current;
    // The menu's whole height, also while it is held shorter and scrolls.
    const height = menu === null ? null : menu.scrollHeight + menu.offsetHeight - menu.clientHeight;
    const next = menuPlacement(box, window.innerWidth, window.innerHeight, height);
    setMenuPosition((shown) =>
      shown.top === next.top && shown.left === next.left && shown.maxHeight === next.maxHeight
        ? shown
        : next,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const onScroll = useCallback((): void => {
    const face = faceRef.current;
    const layer = layerRef.current;
    if (face === null || layer === null) return;
    if (layer.scrollTop === face.scrollTop && layer.scrollLeft === face.scrollLeft) return;
    layer.scrollTop = face.scrollTop;
    layer.scrollLeft = face.scrollLeft;
    // The engine may scroll to the caret only after the text is drawn: the menu follows.
    placeMenu();
  }, [faceRef, layerRef, placeMenu]);

  const { slashIndex, query, text, chunks, itemCount, caret } = sources;
  useLayoutEffect(() => {
    // The surface may have scrolled to the caret without the layer following yet.
    onScroll();
    placeMenu();
  }, [slashIndex, query, text, caret, chunks, itemCount, onScroll, placeMenu]);

  return { menuPosition, menuRef, onScroll };
}
