import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UpdateController, type AvailableUpdate } from './updateController';
import { AUTO_CHECK_INTERVAL_MS, startUpdateSchedule } from './updateSchedule';

describe('startUpdateSchedule', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.clearAllTimers();
    vi.useRealTimers();
  });

  it('checks automatically at once and every four hours until stopped', () => {
    const check = vi.fn(() => Promise.resolve());
    const stop = startUpdateSchedule({ check });
    expect(check.mock.calls).toEqual([[false]]);
    vi.advanceTimersByTime(AUTO_CHECK_INTERVAL_MS - 1);
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(AUTO_CHECK_INTERVAL_MS);
    expect(check.mock.calls).toEqual([[false], [false], [false]]);
    stop();
    vi.advanceTimersByTime(AUTO_CHECK_INTERVAL_MS * 3);
    expect(check).toHaveBeenCalledTimes(3);
  });

  it('does nothing every four hours while an update is waiting', async () => {
    const update: AvailableUpdate = {
      version: '0.2.0',
      download: () => Promise.resolve(),
      install: () => Promise.resolve(),
    };
    const check = vi.fn(() => Promise.resolve(update));
    const controller = new UpdateController({
      enabled: true,
      check,
      prepareToQuit: () => Promise.resolve(true),
      relaunch: () => Promise.resolve(),
    });
    const stop = startUpdateSchedule(controller);
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.getStatus()).toEqual({ kind: 'ready', version: '0.2.0' });
    await vi.advanceTimersByTimeAsync(AUTO_CHECK_INTERVAL_MS * 3);
    expect(check).toHaveBeenCalledTimes(1);
    stop();
  });
});
