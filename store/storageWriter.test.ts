import { describe, expect, it } from 'vitest';
import {
  createStorageWriter,
  SAVE_AT_ONCE_LENGTH,
  SAVE_AT_ONCE_LIMIT_MS,
  SAVE_LONGEST_WAIT_MS,
  SAVE_PAUSE_MS,
  type StorageWriterClock,
} from './storageWriter';

/**
 * A clock that moves only when told, and a save of a journal of `length` characters that takes
 * `cost` milliseconds of it.
 */
function fixture(cost: number, length = SAVE_AT_ONCE_LENGTH) {
  let time = 0;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let nextId = 1;
  const saves: number[] = [];
  const clock: StorageWriterClock = {
    now: () => time,
    setTimeout(run, ms) {
      const id = nextId++;
      timers.push({ at: time + ms, run, id });
      return id;
    },
    clearTimeout(id) {
      timers = timers.filter((timer) => timer.id !== id);
    },
  };
  const state = { cost, length };
  const writer = createStorageWriter(() => {
    saves.push(time);
    time += state.cost;
    return state.length;
  }, clock);
  function advance(ms: number): void {
    const end = time + ms;
    for (;;) {
      const due = timers.filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at)[0];
      if (due === undefined) break;
      timers = timers.filter((timer) => timer !== due);
      time = Math.max(time, due.at);
      due.run();
    }
    time = Math.max(time, end);
  }
  return { writer, saves, advance, state };
}

describe('the saves to local storage', () => {
  it.each([
    { name: 'saving is cheap', cost: SAVE_AT_ONCE_LIMIT_MS, length: SAVE_AT_ONCE_LENGTH },
    { name: 'the journal is small, however slow', cost: 100, length: SAVE_AT_ONCE_LENGTH - 1 },
  ])('saves every change at once while $name', ({ cost, length }) => {
    const { writer, saves, advance } = fixture(cost, length);
    for (let key = 0; key < 5; key++) {
      writer.changed();
      expect(writer.isWaiting()).toBe(false);
      advance(50);
    }
    expect(saves).toHaveLength(5);
  });

  it('after a costly save, saves a burst of keys once typing pauses', () => {
    const { writer, saves, advance } = fixture(100);
    writer.changed();
    expect(saves).toEqual([0]);
    for (let key = 0; key < 10; key++) {
      writer.changed();
      advance(60);
    }
    expect(saves).toHaveLength(1);
    expect(writer.isWaiting()).toBe(true);
    advance(SAVE_PAUSE_MS);
    expect(saves).toHaveLength(2);
    expect(writer.isWaiting()).toBe(false);
  });

  it.each([
    { cost: 100, longest: SAVE_LONGEST_WAIT_MS },
    { cost: 400, longest: 4000 },
  ])(
    'saves during typing that never pauses, at the latest after $longest ms (a save of $cost ms)',
    ({ cost, longest }) => {
      const { writer, saves, advance } = fixture(cost);
      writer.changed();
      const firstEnd = cost;
      let keys = 0;
      while (saves.length < 2 && keys < 1000) {
        writer.changed();
        advance(100);
        keys++;
      }
      expect(saves).toHaveLength(2);
      // The second save starts within a key of the deadline set by the first waiting change.
      expect(saves[1]! - firstEnd).toBeGreaterThanOrEqual(longest - 100);
      expect(saves[1]! - firstEnd).toBeLessThanOrEqual(longest + 100);
    },
  );

  it('saves a waiting change when flushed, and does not save again for nothing', () => {
    const { writer, saves, advance } = fixture(100);
    writer.changed();
    writer.changed();
    writer.flush();
    expect(saves).toHaveLength(2);
    writer.flush();
    advance(SAVE_LONGEST_WAIT_MS * 2);
    expect(saves).toHaveLength(2);
  });

  it('saves at once again when saving became cheap (a smaller journal)', () => {
    const { writer, saves, advance, state } = fixture(100);
    writer.changed();
    state.cost = 1;
    writer.changed();
    advance(SAVE_PAUSE_MS);
    expect(saves).toHaveLength(2);
    writer.changed();
    expect(saves).toHaveLength(3);
  });
});
