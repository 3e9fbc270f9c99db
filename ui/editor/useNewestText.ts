import { useReducer, useRef, type RefObject } from 'react';

/** The newest text of the editor and the way to record an edit of its own. */
export interface NewestText {
  readonly text: string;
  /** Always the newest text, also between an edit and the next render. */
  readonly ref: RefObject<string>;
  readonly record: (text: string) => void;
}

/**
 * The text the editor last produced or received. An edit the editor makes itself stays the
 * newest text until the owner's value equals it, so an owner that answers late never shows an
 * older text in between; any other value the owner hands over becomes the newest text at once.
 */
export function useNewestText(value: string): NewestText {
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  /** The editor's last edit that the owner has not handed back yet, or null. */
  const pending = useRef<string | null>(null);
  /** The owner's value as last seen. */
  const seen = useRef(value);
  // Worked out while drawing, from the value and the last edit alone: the same inputs always
  // give the same text, and no second drawing is needed to settle it.
  if (value !== seen.current) {
    seen.current = value;
    if (value === pending.current) pending.current = null;
  }
  const text = pending.current ?? value;
  const ref = useRef(text);
  ref.current = text;
  const record = (edit: string): void => {
    pending.current = edit === seen.current ? null : edit;
    ref.current = edit;
    redraw();
  };
  return { text, ref, record };
}
