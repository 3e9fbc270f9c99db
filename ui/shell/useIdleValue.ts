import { useEffect, useLayoutEffect, useRef, useState } from 'react';

/** How long a changed input waits before its value is computed again, in milliseconds. */
const QUIET_MS = 400;

/** How long the computation then waits for an idle moment at most, in milliseconds. */
const LONGEST_IDLE_WAIT_MS = 500;

/** A computation waiting for its turn: the timer, then the idle callback. */
interface Job {
  timer?: ReturnType<typeof setTimeout>;
  idle?: number;
}

/**
 * A value computed from `input`, at once when the view is first drawn and afterwards off the path
 * of typing: a while after the input changed (a few times a second while keys keep coming), from
 * the latest input, once the page is idle. A key is drawn first, and the value follows.
 */
export function useIdleValue<I, V>(input: I, compute: (input: I) => V): V {
  const [value, setValue] = useState(() => compute(input));
  const latest = useRef({ input, compute });
  const waiting = useRef<Job | null>(null);
  useLayoutEffect(() => {
    latest.current = { input, compute };
  });
  useEffect(() => {
    // A computation already waiting takes the newest input when its turn comes.
    if (waiting.current !== null) return;
    const job: Job = {};
    waiting.current = job;
    const run = () => {
      waiting.current = null;
      setValue(latest.current.compute(latest.current.input));
    };
    job.timer = setTimeout(() => {
      // Without idle callbacks (WebKit) it runs when the wait is over.
      if (typeof requestIdleCallback === 'function') {
        job.idle = requestIdleCallback(run, { timeout: LONGEST_IDLE_WAIT_MS });
      } else run();
    }, QUIET_MS);
  }, [input, compute]);
  useEffect(
    () => () => {
      const job = waiting.current;
      waiting.current = null;
      if (job === null) return;
      clearTimeout(job.timer);
      if (job.idle !== undefined) cancelIdleCallback(job.idle);
    },
    [],
  );
  return value;
}
