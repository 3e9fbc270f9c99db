declare global {
  interface Window {
    /** The figures of the key presses seen so far, in milliseconds from key event to frame end. */
    __keyToFrame?: number[];
  }
}

/**
 * Records, for every key press on the page, the time from the key event to the end of the next
 * frame (the first task after that frame's animation callbacks, so style, layout and paint of
 * the frame are in it). The figures gather in `window.__keyToFrame`. The function uses nothing
 * from outside itself, so its source can be sent into a page that does not hold it.
 */
export function installKeyToFrame(): void {
  if (window.__keyToFrame !== undefined) return;
  const samples: number[] = [];
  window.__keyToFrame = samples;
  const channel = new MessageChannel();
  let pending: number[] = [];
  channel.port1.onmessage = () => {
    const now = performance.now();
    for (const start of pending) samples.push(now - start);
    pending = [];
  };
  window.addEventListener(
    'keydown',
    (event) => {
      // The event's own time stamp counts the wait in the input queue too, when it is usable.
      const now = performance.now();
      const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      requestAnimationFrame(() => {
        pending.push(start);
        channel.port2.postMessage(0);
      });
    },
    true,
  );
}
