import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

/** The newest text of the editor and the way to record an edit of its own. */
export interface NewestText {
  readonly text: string;
  /** Always the newest text, also between an edit and the next render. */
  readonly ref: RefObject<string>;
  readonly record: (text: string) => void;
}

/** The owner's value as last seen, and the editor's last edit it has not handed back yet. */
interface Tracked {
  readonly seen: string;
  readonly pending: string | null;
}

/**
 * The text the editor last produced or received. An edit the editor makes itself stays the
 * newest text until the owner's value equals it, so an owner that answers late never shows an
 * older text in between; any other value the owner hands over becomes the newest text at once.
 */
export function useNewestText(value: string): NewestText {
  const [tracked, setTracked] = useState<Tracked>({ seen: value, pending: null });
  // Worked out while drawing, from the value and the last edit alone: the same inputs always
  // give the same text. A value not seen before is taken in at once, before anything is drawn.
  let current = tracked;
  if (value !== tracked.seen) {
    current = { seen: value, pending: value === tracked.pending ? null : tracked.pending };
    setTracked(current);
  }
  const text = current.pending ?? value;
  const ref = useRef(text);
  useLayoutEffect(() => {
    ref.current = text;
  });
  const record = (edit: string): void => {
    ref.current = edit;
    setTracked((last) => ({ seen: last.seen, pending: edit === last.seen ? null : edit }));
  };
  return { text, ref, record };
}
