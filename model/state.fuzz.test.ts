/**
 * Fuzzing of the journal reader with hostile stored text and values: whatever it is given, it
 * returns a normalised state, never throws, never changes a prototype, and finishes on large
 * input in one pass.
 */
import fc from 'fast-check';
import { afterAll, describe, expect, test } from 'vitest';
import {
  deepJsonArb,
  FUZZ_TIMEOUT,
  fuzzRuns,
  hostileTextArb,
  jsonTextArb,
  longTextArb,
  storedJournalTextArb,
  whyNotNormal,
} from './testing/hostile';
import { normalizeState, parseState, stateFromJson, stateToJson, type JournalState } from './state';

const prototypeNames = Object.getOwnPropertyNames(Object.prototype).sort();

afterAll(() => {
  // Nothing read may have reached the shared prototype of every object.
  expect(Object.getOwnPropertyNames(Object.prototype).sort()).toEqual(prototypeNames);
});

describe('parseState with hostile text', () => {
  // Deep documents cost milliseconds each, so fewer of them are tried.
  test.each([
    ['a stored journal, damaged or not', storedJournalTextArb, 200],
    ['any JSON document', jsonTextArb, 200],
    ['a document nested thousands deep', deepJsonArb, 20],
    ['text that is no JSON', fc.oneof(hostileTextArb, longTextArb), 200],
  ])(
    '%s gives a normalised state',
    (_name, text, runs) => {
      fc.assert(
        fc.property(text, (stored) => {
          expect(whyNotNormal(parseState(stored))).toBeNull();
        }),
        { numRuns: fuzzRuns(runs) },
      );
    },
    FUZZ_TIMEOUT,
  );

  test.each([
    ['a stored journal, damaged or not', storedJournalTextArb],
    ['any JSON document', jsonTextArb],
  ])(
    '%s read first and then taken gives the state of its text',
    (_name, text) => {
      fc.assert(
        fc.property(text, (stored) => {
          let value: unknown;
          try {
            value = JSON.parse(stored);
          } catch {
            return;
          }
          expect(stateToJson(stateFromJson(value))).toBe(stateToJson(parseState(stored)));
        }),
        { numRuns: fuzzRuns(200) },
      );
    },
    FUZZ_TIMEOUT,
  );

  test('a member named __proto__ is an ordinary member at every level', () => {
    const state = parseState(
      '{"__proto__":{"version":1},"version":2,"journals":{"__proto__":"day","a":"x"},' +
        '"notebooks":{"__proto__":"x","Idea":"y"},"keywords":["__proto__","idea"],"filed":["k"]}',
    );
    expect(Object.keys(state.journals)).toEqual(['__proto__', 'a']);
    expect(Object.getPrototypeOf(state.journals)).toBe(Object.prototype);
    expect(state.notebooks).toEqual({ idea: 'y' });
    expect(state.keywords).toEqual(['idea']);
    expect(whyNotNormal(state)).toBeNull();
  });
});

describe('parseState with many members', () => {
  // Lists long enough that comparing each member with every other would take minutes; maps are
  // smaller, since objects of many members are slow to build in any case. The generous time
  // limit is for loaded machines: a second pass per member would still exceed it many times.
  const names = (count: number): string[] =>
    Array.from({ length: count }, (_, i) => `k${i.toString(36)}`);
  const map = (count: number): Record<string, string> =>
    Object.fromEntries(names(count).map((name) => [name, name]));

  const cases: [string, object, (state: JournalState) => readonly unknown[], number][] = [
    ['distinct keywords', { keywords: names(100_000) }, (state) => state.keywords, 100_000],
    [
      'one keyword in many spellings',
      { keywords: names(100_000).map(() => ' /IdEa') },
      (state) => state.keywords,
      1,
    ],
    ['filed keys', { filed: names(100_000) }, (state) => state.filed, 100_000],
    ['notebooks', { notebooks: map(20_000) }, (state) => Object.keys(state.notebooks), 20_000],
    ['days', { journals: map(20_000) }, (state) => Object.keys(state.journals), 20_000],
  ];
  test.each(cases)(
    '%s are read in one pass',
    (_name, members, read, expected) => {
      const state = parseState(JSON.stringify({ version: 2, ...members }));
      expect(read(state)).toHaveLength(expected);
      expect(whyNotNormal(state)).toBeNull();
    },
    20_000,
  );
});

describe('normalizeState with hostile values', () => {
  const cyclic: Record<string, unknown> = { version: 2 };
  cyclic.journals = cyclic;

  test.each([
    ['a cycle', cyclic],
    ['a big integer', { version: 2, journals: { '2024-05-02': 1n } }],
    ['functions and symbols', { version: 2, journals: { a: () => 1, b: Symbol('s'), c: 'x' } }],
    ['a Map and a Date', { version: 2, journals: new Map([['a', 'b']]), notebooks: new Date(0) }],
    ['numbers without JSON form', { version: 2, filed: [NaN, Infinity, -0, 'k'] }],
    [
      'a sparse array',
      { version: 2, keywords: Object.assign(new Array<string>(4), { 1: 'idea', 3: 'Idea' }) },
    ],
    ['a typed array', { version: 2, filed: new Uint8Array([1, 2]) }],
    ['an array as the journal', [2, {}, [], 'x']],
    ['a string', '{"version":2}'],
  ])('%s gives a normalised state', (_name, value) => {
    expect(whyNotNormal(normalizeState(value))).toBeNull();
  });

  test(
    'any JSON value read back is normalised to the state of its text',
    () => {
      fc.assert(
        fc.property(storedJournalTextArb, (text) => {
          let value: unknown;
          try {
            value = JSON.parse(text);
          } catch {
            return;
          }
          const state = normalizeState(value);
          expect(whyNotNormal(state)).toBeNull();
          // A value is read as a version-2 record; only the older text form has `entries`.
          const version2 = (value as { version?: unknown } | null)?.version === 2;
          if (version2) expect(stateToJson(state)).toBe(stateToJson(parseState(text)));
        }),
        { numRuns: fuzzRuns(200) },
      );
    },
    FUZZ_TIMEOUT,
  );
});
