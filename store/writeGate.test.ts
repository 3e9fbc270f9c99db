import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createWriteGate, WRITE_DELAY_MS, type WriteGate } from './writeGate';

const FOLDER = '/home/a/Journal';

/** One situation: what is done to a gate of the journal folder, and then a change is scheduled. */
type Steps = (gate: WriteGate, moveTo: (folder: string | null) => void) => void;

const situations: [string, Steps, { state: string; writes: number; generation: number }][] = [
  ['a new gate', () => {}, { state: 'open', writes: 1, generation: 0 }],
  ['paused for a folder switch', (g) => g.pause(), { state: 'paused', writes: 0, generation: 1 }],
  [
    'paused and resumed',
    (g) => (g.pause(), g.resume()),
    { state: 'open', writes: 1, generation: 1 },
  ],
  [
    'held for its folder',
    (g) => g.hold(FOLDER, 'unread'),
    { state: 'held unread', writes: 0, generation: 0 },
  ],
  [
    'held for its folder written another way',
    (g) => g.hold(FOLDER + '/', 'in use'),
    { state: 'held in use', writes: 0, generation: 0 },
  ],
  [
    'held for another folder',
    (g) => g.hold('/elsewhere', 'unread'),
    { state: 'open', writes: 1, generation: 0 },
  ],
  [
    'held, then the journal moved to another folder',
    (g, moveTo) => (g.hold(FOLDER, 'gone'), moveTo('/new/Journal')),
    { state: 'open', writes: 1, generation: 0 },
  ],
  [
    'held and released',
    (g) => (g.hold(FOLDER, 'gone'), g.release()),
    { state: 'open', writes: 1, generation: 0 },
  ],
  [
    'without a folder yet',
    (_, moveTo) => moveTo(null),
    { state: 'open', writes: 1, generation: 0 },
  ],
  ['pending writes discarded', (g) => g.discard(), { state: 'open', writes: 1, generation: 1 }],
];

describe('the write gate', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each(situations)('%s', (_, steps, wanted) => {
    let folder: string | null = FOLDER;
    let writes = 0;
    const gate = createWriteGate(
      () => folder,
      () => writes++,
    );
    steps(gate, (to) => {
      folder = to;
    });
    gate.schedule();
    vi.advanceTimersByTime(WRITE_DELAY_MS - 1);
    expect(writes).toBe(0);
    vi.advanceTimersByTime(1);
    const state = gate.state();
    expect(state.kind === 'held' ? `held ${state.reason}` : state.kind).toBe(wanted.state);
    expect(writes).toBe(wanted.writes);
    expect(gate.generation()).toBe(wanted.generation);
    expect(gate.isOpen()).toBe(wanted.state === 'open');
  });

  // What stops a write that is already waiting for its delay.
  test.each<[string, (gate: WriteGate) => void, number]>([
    ['another change: the delay starts again', (g) => g.schedule(), 1],
    ['a folder switch', (g) => g.pause(), 0],
    ['a hold on the folder', (g) => g.hold(FOLDER, 'in use'), 0],
    ['a hold on another folder', (g) => g.hold('/elsewhere', 'in use'), 1],
    ['pending writes discarded', (g) => g.discard(), 0],
    ['the delay cancelled', (g) => g.cancelDelay(), 0],
  ])('a waiting write and %s', (_, interrupt, writesAfter) => {
    let writes = 0;
    const gate = createWriteGate(
      () => FOLDER,
      () => writes++,
    );
    gate.schedule();
    vi.advanceTimersByTime(WRITE_DELAY_MS / 2);
    expect(gate.isDelayRunning()).toBe(true);
    interrupt(gate);
    vi.advanceTimersByTime(WRITE_DELAY_MS / 2);
    // A delay started again runs its whole length from then.
    if (writesAfter === 1 && gate.isDelayRunning()) vi.advanceTimersByTime(WRITE_DELAY_MS / 2);
    expect(writes).toBe(writesAfter);
  });
});
