import { useRef, useState, type RefObject } from 'react';

interface Newest {
  /** The text to show: the editor's own last edit until the owner hands it back, else `value`. */
  readonly text: string;
  /** The editor's last edit the owner has not handed back yet, or null. */
  readonly pending: string | null;
  /** The owner's value this record was last brought up to date with. */
  readonly seen: string;
}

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
  const [state, setState] = useState<Newest>({ text: value, pending: null, seen: value });
  const ref = useRef(state.text);
  let current = state;
  if (value !== state.seen) {
    current =
      state.pending !== null && value !== state.pending
        ? { ...state, seen: value }
        : { text: value, pending: null, seen: value };
    setState(current);
    ref.current = current.text;
  }
  const record = (text: string): void => {
    ref.current = text;
    setState((s) => ({ ...s, text, pending: text }));
  };
  return { text: current.text, ref, record };
}
