import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSE_FLUSH_LIMIT_MS, closeAfterFlush, quitFlush } from './quitFlush';

describe('quitFlush', () => {
  it('files the open clips before it writes, and reports whether the journal is saved', async () => {
    const calls: string[] = [];
    const store = {
      saveAllOpenClips: () => (calls.push('file'), true),
      flushPersist: () => (calls.push('flush'), Promise.resolve(false)),
    };
    await expect(quitFlush(store)).resolves.toBe(false);
    expect(calls).toEqual(['file', 'flush']);
  });
});

describe('closeAfterFlush', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.clearAllTimers();
    vi.useRealTimers();
  });

  /** Runs a close with the given saving and tells when the window was destroyed. */
  function close(flush: () => Promise<unknown>) {
    let destroyedAt: number | null = null;
    const start = Date.now();
    const done = closeAfterFlush(flush, () => {
      destroyedAt = Date.now() - start;
      return Promise.resolve();
    });
    return { done, destroyedAt: () => destroyedAt };
  }

  const after = (ms: number, outcome: 'resolve' | 'reject') => () =>
    new Promise((resolve, reject) =>
      setTimeout(() => (outcome === 'resolve' ? resolve(true) : reject(new Error('no'))), ms),
    );

  it.each([
    ['a saving that finishes early', after(200, 'resolve'), 200, 0],
    ['a saving that fails', after(300, 'reject'), 300, 0],
    ['a saving that hangs', () => new Promise(() => undefined), CLOSE_FLUSH_LIMIT_MS, 0],
    // The saving's own timer is still pending; the limit's is gone.
    ['a saving slower than the limit', after(5000, 'resolve'), CLOSE_FLUSH_LIMIT_MS, 1],
    [
      'a saving that throws at once',
      () => {
        throw new Error('broken');
      },
      0,
      0,
    ],
  ])('destroys the window after %s', async (_name, flush, expectedMs, timersLeft) => {
    const run = close(flush);
    await vi.advanceTimersByTimeAsync(expectedMs - 1 > 0 ? expectedMs - 1 : 0);
    if (expectedMs > 0) expect(run.destroyedAt()).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await run.done;
    expect(run.destroyedAt()).toBe(expectedMs);
    expect(vi.getTimerCount()).toBe(timersLeft);
  });
});
