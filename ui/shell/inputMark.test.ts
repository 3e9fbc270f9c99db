import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { closeRequestHasMark, isInputMark, watchInputMark } from './inputMark';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function key(target: EventTarget, name: string, held = false): Event {
  const event = Object.assign(new Event('keydown', { cancelable: true }), {
    key: name,
    ctrlKey: held,
    altKey: held,
    shiftKey: held,
  });
  target.dispatchEvent(event);
  return event;
}

test('tells the mark from keys a person types', () => {
  const base = { key: 'F24', ctrlKey: true, altKey: true, shiftKey: true };
  expect(isInputMark(base)).toBe(true);
  expect(isInputMark({ ...base, shiftKey: false })).toBe(false);
  expect(isInputMark({ ...base, key: 'F23' })).toBe(false);
  expect(closeRequestHasMark({ inputMark: true })).toBe(true);
  expect(closeRequestHasMark({ inputMark: false })).toBe(false);
  expect(closeRequestHasMark(null)).toBe(false);
});

test('completes once the mark comes, also when it came first, and stops it going on', async () => {
  const target = new EventTarget();
  const watch = watchInputMark(target);
  const arrived = watch.arrived(1000, 4000);
  await vi.advanceTimersByTimeAsync(500);
  const mark = key(target, 'F24', true);
  expect(mark.defaultPrevented).toBe(true);
  await vi.advanceTimersByTimeAsync(1);
  await expect(arrived).resolves.toBe(true);
  await expect(watch.arrived()).resolves.toBe(true);
});

test('gives up when no key comes for the quiet time, waiting longer while keys come', async () => {
  const target = new EventTarget();
  const watch = watchInputMark(target);
  let settledAt = -1;
  void watch.arrived(1000, 4000).then((seen) => {
    expect(seen).toBe(false);
    settledAt = Date.now();
  });
  const start = Date.now();
  for (let i = 0; i < 3; i++) {
    await vi.advanceTimersByTimeAsync(800);
    key(target, 'a');
  }
  await vi.advanceTimersByTimeAsync(999);
  expect(settledAt).toBe(-1);
  await vi.advanceTimersByTimeAsync(2);
  expect(settledAt - start).toBe(3400);
});

test('never waits longer than the limit', async () => {
  const target = new EventTarget();
  const watch = watchInputMark(target);
  let seen: boolean | undefined;
  void watch.arrived(1000, 4000).then((value) => (seen = value));
  for (let i = 0; i < 9; i++) {
    await vi.advanceTimersByTimeAsync(500);
    key(target, 'a');
  }
  expect(seen).toBe(false);
});
