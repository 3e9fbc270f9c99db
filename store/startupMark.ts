/**
 * Marks a step of the page's start on the performance timeline as "dovrel:<step>". The start-up
 * benchmark reads these marks to say where the time between the host's answer and the first
 * frame goes; a mark costs microseconds and changes nothing else.
 */
export function markStartup(step: string): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') {
    performance.mark(`dovrel:${step}`);
  }
}
