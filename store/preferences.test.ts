import { describe, expect, it } from 'vitest';
import {
  DEFAULT_PREFERENCES,
  PREFERENCES_STORAGE_KEY,
  knownPreferences,
  preferencesToStore,
  steppedTextSize,
  withDefaults,
} from './preferences';
import { createPreferencesStore, rememberIn, storedPreferencesIn } from './preferencesStore';

describe('knownPreferences', () => {
  it.each([
    [{ theme: 'dark' }, { theme: 'dark' }],
    [{ theme: 'Dark' }, {}],
    [{ theme: 1 }, {}],
    [{ textSize: 80 }, { textSize: 80 }],
    [{ textSize: 200 }, { textSize: 200 }],
    [{ textSize: 79 }, {}],
    [{ textSize: 201 }, {}],
    [{ textSize: 112.5 }, {}],
    [{ textSize: '120' }, {}],
    [{ spellCheck: false }, { spellCheck: false }],
    [{ spellCheck: 'no' }, {}],
    [{ spellLanguage: 'en_GB' }, { spellLanguage: 'en_GB' }],
    [{ spellLanguage: '../en' }, {}],
    [{ spellLanguage: '' }, {}],
    [{ dayStartHour: 0 }, { dayStartHour: 0 }],
    [{ dayStartHour: 6 }, { dayStartHour: 6 }],
    [{ dayStartHour: 7 }, {}],
    [{ dayStartHour: -1 }, {}],
    [{ onThisDay: false }, { onThisDay: false }],
    [{ onThisDay: null }, {}],
    [{ theme: 'light', tint: 'blue', textSize: 'huge' }, { theme: 'light' }],
  ])('of %j keeps %j', (members, known) => {
    expect(knownPreferences(members)).toEqual(known);
  });

  it.each([null, 'dark', 3, ['dark'], undefined])('of %j is none', (value) => {
    expect(knownPreferences(value)).toEqual({});
  });
});

describe('the stored form', () => {
  it('leaves the system language out, so that it follows the system, and reads back whole', () => {
    const stored = preferencesToStore(DEFAULT_PREFERENCES);
    expect(stored).not.toHaveProperty('spellLanguage');
    expect(withDefaults(knownPreferences(JSON.parse(JSON.stringify(stored))))).toEqual(
      DEFAULT_PREFERENCES,
    );
    const chosen = { ...DEFAULT_PREFERENCES, spellLanguage: 'de_DE', dayStartHour: 4 };
    expect(withDefaults(knownPreferences(preferencesToStore(chosen)))).toEqual(chosen);
  });
});

describe('steppedTextSize', () => {
  it.each([
    [100, 1, 110],
    [100, -1, 90],
    [80, -1, 80],
    [200, 1, 200],
    [175, 1, 200],
    // Between two steps (a size written by hand): to the next step that way.
    [120, 1, 125],
    [120, -1, 110],
  ] as const)('from %i by %i is %i', (size, direction, stepped) => {
    expect(steppedTextSize(size, direction)).toBe(stepped);
  });
});

/** A storage of one map, optionally refusing every write. */
function memoryStorage(entries: Record<string, string> = {}, refuses = false) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (refuses) throw new Error('full');
      map.set(key, value);
    },
  };
}

describe('the choices in local storage', () => {
  it('round trip, a damaged value falling back to its default and the rest kept', () => {
    const storage = memoryStorage({
      [PREFERENCES_STORAGE_KEY]: JSON.stringify({ theme: 'dark', textSize: 999, unknown: 1 }),
    });
    const store = createPreferencesStore(storedPreferencesIn(storage), rememberIn(storage));
    expect(store.current()).toEqual({ ...DEFAULT_PREFERENCES, theme: 'dark' });
    let told = 0;
    store.subscribe(() => (told += 1));
    store.change({ textSize: 150 });
    expect(told).toBe(1);
    const again = createPreferencesStore(storedPreferencesIn(storage), rememberIn(storage));
    expect(again.current()).toEqual({ ...DEFAULT_PREFERENCES, theme: 'dark', textSize: 150 });
  });

  it.each(['not json', '[1]', 'null'])('holding %j give the defaults', (text) => {
    const storage = memoryStorage({ [PREFERENCES_STORAGE_KEY]: text });
    expect(storedPreferencesIn(storage)).toEqual({});
  });

  it('that refuses keeps a change for the run', () => {
    const storage = memoryStorage({}, true);
    const store = createPreferencesStore({}, rememberIn(storage));
    store.change({ theme: 'light' });
    expect(store.current().theme).toBe('light');
    expect(storedPreferencesIn(null)).toEqual({});
  });

  it('a change to an unknown value is refused and the choice stays; the system language is one', () => {
    const store = createPreferencesStore(
      { dayStartHour: 3, spellLanguage: 'de_DE' },
      () => undefined,
    );
    store.change({ dayStartHour: 9, theme: 'dark' });
    expect(store.current()).toMatchObject({ dayStartHour: 3, theme: 'dark' });
    store.change({ spellLanguage: null });
    expect(store.current().spellLanguage).toBeNull();
  });
});
