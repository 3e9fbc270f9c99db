import { useEffect, useEffectEvent } from 'react';
import type { EditorParts } from './editorParts';

/**
 * Follows every move of the surface's selection, also one made by a script: stores the caret,
 * ends the typing step when the caret moved elsewhere than typing left it, and ends editing of a
 * filed clip when the selection has left it. Engines announce a move at the text area, at the
 * document or at both; one listener that captures at the document hears them all, and the moves
 * announced in one go are handled once. Answers the same for the surface's clicks.
 */
export function useSelectionWatch(parts: EditorParts): () => void {
  const { face: faceRef, live, edits } = parts;
  const onSelect = (): void => {
    const face = faceRef.current;
    if (face === null) return;
    const start = face.selectionStart;
    parts.setCaret(start);
    edits().closeHistoryStep(start);
    if (live.current.editingStart !== null) parts.checkRetention(start, face.selectionEnd);
  };

  const selectionMoved = useEffectEvent(() => onSelect());
  useEffect(() => {
    const face = faceRef.current;
    if (face === null) return;
    const doc = face.ownerDocument;
    let queued = false;
    const onSelectionChange = (): void => {
      if (queued || doc.activeElement !== face) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        selectionMoved();
      });
    };
    doc.addEventListener('selectionchange', onSelectionChange, true);
    return () => doc.removeEventListener('selectionchange', onSelectionChange, true);
  }, [faceRef]);

  return onSelect;
}
