import { useEffect, useState } from 'react';

/** How long a value may wait for an idle moment at most, in milliseconds. */
const LONGEST_WAIT_MS = 500;

/**
 * A value computed from `input` when the page is idle, after the frames that show what was typed:
 * a key is drawn first, and the value follows. While keys keep coming only the last input is
 * computed. Until the first result it is `initial`.
 */
export function useIdleValue<I, V>(input: I, compute: (input: I) => V, initial: V): V {
  const [value, setValue] = useState(initial);
  useEffect(() => {
    let cancelled = false;
    const run = () => {
      if (!cancelled) setValue(compute(input));
    };
    if (typeof requestIdleCallback === 'function') {
      const id = requestIdleCallback(run, { timeout: LONGEST_WAIT_MS });
      return () => {
        cancelled = true;
        cancelIdleCallback(id);
      };
    }
    // Without idle callbacks (WebKit): once the next frame has been drawn.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(run, 0);
    });
    return () => {
      cancelled = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [input, compute]);
  return value;
}
