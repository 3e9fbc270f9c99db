import { describe, expect, it } from 'vitest';
import { HIDE_LOG_DATES_KEY, readHideLogDates, storeHideLogDates } from './logDatesPreference';

/** A Map-backed storage, optionally refusing every access like a locked-down browser. */
function memoryStorage(initial: Record<string, string> = {}, refuse = false): Storage {
  const items = new Map(Object.entries(initial));
  const guard = () => {
    if (refuse) throw new DOMException('denied', 'SecurityError');
  };
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    key: (index) => [...items.keys()][index] ?? null,
    getItem: (key) => (guard(), items.get(key) ?? null),
    setItem: (key, value) => (guard(), void items.set(key, value)),
    removeItem: (key) => (guard(), void items.delete(key)),
  };
}

describe('hidden log dates preference', () => {
  it.each([
    ['"1"', { [HIDE_LOG_DATES_KEY]: '1' }, true],
    ['"true"', { [HIDE_LOG_DATES_KEY]: 'true' }, false],
    ['"0"', { [HIDE_LOG_DATES_KEY]: '0' }, false],
    ['no entry', {}, false],
  ])('reads %s', (_name, items, hidden) => {
    expect(readHideLogDates(memoryStorage(items))).toBe(hidden);
  });

  it('stores "1" when hiding and removes the entry when showing', () => {
    const storage = memoryStorage();
    storeHideLogDates(true, storage);
    expect(storage.getItem(HIDE_LOG_DATES_KEY)).toBe('1');
    storeHideLogDates(false, storage);
    expect(storage.getItem(HIDE_LOG_DATES_KEY)).toBeNull();
    expect(storage.length).toBe(0);
  });

  it.each([
    ['no storage', null],
    ['a refusing storage', memoryStorage({}, true)],
  ])('with %s dates show and storing does not throw', (_name, storage) => {
    expect(readHideLogDates(storage)).toBe(false);
    expect(() => storeHideLogDates(true, storage)).not.toThrow();
  });
});
