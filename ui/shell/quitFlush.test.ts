import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createJournalStore, WRITE_DELAY_MS } from '../../store/store';
import { createFakeHost } from '../../store/testing/fakeHost';
import { keepRecoveryCopy } from '../../store/recovery';
import { journalToMarkdown } from '../../store/markdown';
import { watchInputMark } from './inputMark';
import { saveOnCloseRequest } from './pageLifecycle';
import {
  CLOSE_FLUSH_LIMIT_MS,
  CLOSE_RESCUE_LIMIT_MS,
  closeAfterFlush,
  quitFlush,
} from './quitFlush';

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

  const hangs = () => new Promise(() => undefined);

  it.each([
    ['after a saving that succeeds', after(200, 'resolve'), after(100, 'resolve'), true, 300],
    ['after a saving that fails', after(200, 'reject'), after(100, 'resolve'), true, 300],
    // The limit of the rescue is its own, on top of the saving's time.
    ['for at most its own limit', after(200, 'resolve'), hangs, true, 200 + CLOSE_RESCUE_LIMIT_MS],
    ['even when it fails', after(200, 'resolve'), after(50, 'reject'), true, 250],
    ['not after a saving that hangs', hangs, after(100, 'resolve'), false, CLOSE_FLUSH_LIMIT_MS],
  ])('runs the rescue %s', async (_name, flush, rescue, rescued, expectedMs) => {
    let rescueStarted = false;
    let destroyedAt: number | null = null;
    const start = Date.now();
    const done = closeAfterFlush(
      flush,
      () => {
        destroyedAt = Date.now() - start;
        return Promise.resolve();
      },
      CLOSE_FLUSH_LIMIT_MS,
      () => {
        rescueStarted = true;
        return rescue();
      },
    );
    await vi.advanceTimersByTimeAsync(expectedMs);
    await done;
    expect(rescueStarted).toBe(rescued);
    expect(destroyedAt).toBe(expectedMs);
  });
});

describe('a close request while the journal cannot be written', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('keeps the words in a recovery copy and still closes the window', async () => {
    const host = createFakeHost();
    const store = createJournalStore({ host, storage: null });
    store.setDataDir('/home/user/Dovrel');
    host.unreadable.add('/home/user/Dovrel');
    store.saveKeyword('idea');
    store.saveJournal('2024-05-01', 'first words\n/idea an open clip');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);

    let listener = () => undefined as void;
    let destroyed = false;
    saveOnCloseRequest(
      store,
      {
        onCloseRequested: (callback) => (listener = callback),
        destroyWindow: () => ((destroyed = true), Promise.resolve()),
      },
      () => keepRecoveryCopy({ store, host }),
    );
    listener();
    await vi.advanceTimersByTimeAsync(0);

    expect(destroyed).toBe(true);
    expect(host.commandNames().slice(-2)).toEqual(['write_files', 'keep_recovery_copy']);
    // The open clip was filed before the copy was made.
    expect(store.getState().notebooks.idea).toContain('an open clip');
    expect([...host.recoveryCopies.values()]).toEqual([journalToMarkdown(store.getState())]);
  });
});

describe('a close request and the keys typed before it', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // Keys come every 300 ms for 1.5 s after the request (a slow page still handling what was
  // typed); the journal is saved only once they are in.
  it.each([
    { detail: { inputMark: true }, mark: true, savedAt: 1500 },
    { detail: { inputMark: false, waitForQuiet: true }, mark: false, savedAt: 2500 },
    { detail: { inputMark: false }, mark: false, savedAt: 0 },
    { detail: null, mark: false, savedAt: 0 },
  ])('with $detail the saving starts at $savedAt ms', async ({ detail, mark, savedAt }) => {
    const target = new EventTarget();
    const input = watchInputMark(target);
    const start = Date.now();
    let flushedAt = -1;
    const store = {
      saveAllOpenClips: () => true,
      flushPersist: () => ((flushedAt = Date.now() - start), Promise.resolve(true)),
    };
    let listener: (detail?: unknown) => void = () => undefined;
    saveOnCloseRequest(
      store,
      {
        onCloseRequested: (callback) => (listener = callback),
        destroyWindow: () => Promise.resolve(),
      },
      undefined,
      input,
    );
    listener(detail);
    for (let i = 0; i < 5; i++) {
      await vi.advanceTimersByTimeAsync(300);
      target.dispatchEvent(Object.assign(new Event('keydown'), { key: 'a' }));
    }
    if (mark) {
      target.dispatchEvent(
        Object.assign(new Event('keydown', { cancelable: true }), {
          key: 'F24',
          ctrlKey: true,
          altKey: true,
          shiftKey: true,
        }),
      );
    }
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(flushedAt).toBe(savedAt);
  });
});
