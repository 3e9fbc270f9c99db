/**
 * Generators of hostile input for the fuzz tests of everything that reads stored or imported
 * journals: texts full of the characters that parsers trip over, JSON documents with duplicate
 * and prototype-named members, odd number forms, deep nesting and many members. Only tests import
 * this module.
 */
import fc from 'fast-check';
import { isValidSlug, normalizeSlug, parseState, stateToJson, type JournalState } from '../state';

/**
 * The factor by which the environment variable DOVREL_FUZZ_SCALE multiplies every fuzz run
 * count and time limit (the longer fuzz runs raise it); 1 when it is not set.
 */
const scale = ((): number => {
  const given = Number(process.env.DOVREL_FUZZ_SCALE);
  return Number.isFinite(given) && given > 0 ? given : 1;
})();

/** How many inputs a fuzz property tries: the default for a test run, times the scale. */
export function fuzzRuns(defaultRuns: number): number {
  return Math.max(1, Math.round(defaultRuns * scale));
}

/** The time limit of a fuzz test in milliseconds: the usual five seconds, times the scale. */
export const FUZZ_TIMEOUT = 5000 * scale;

/** Member names that name something on every object, or that the readers look for. */
export const PROTOTYPE_NAMES = [
  '__proto__',
  'constructor',
  'prototype',
  'toString',
  'hasOwnProperty',
  'valueOf',
] as const;

/** One piece of hostile text: any code point, or a character or word that readers treat apart. */
const hostileUnit: fc.Arbitrary<string> = fc.oneof(
  { weight: 3, arbitrary: fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }) },
  {
    weight: 3,
    arbitrary: fc.constantFrom(
      '\ud800',
      '\udbff',
      '\udc00',
      '\udfff',
      '\u0000',
      '\r',
      '\r\n',
      '\n',
      '\n\n',
      '\u2028',
      '\u2029',
      '\ufeff',
      '\u00a0',
      '\u3000',
      '\t',
      ' ',
      '\\',
      '"',
    ),
  },
  {
    weight: 2,
    arbitrary: fc.constantFrom(
      '/',
      '#',
      '-',
      ':',
      '.',
      '..',
      '/idea ',
      '/Idea',
      '  ',
      '# Dovrel',
      '## Keywords',
      '## Notebooks',
      '## Journal',
      '### /idea',
      '### 2024-05-02',
      '- /idea',
      '2024-05-02',
      ...PROTOTYPE_NAMES,
    ),
  },
);

/** A short hostile text. */
export const hostileTextArb: fc.Arbitrary<string> = fc.string({ unit: hostileUnit, maxLength: 40 });

/**
 * A long text: one hostile piece repeated thousands of times, with a hostile text around it (a
 * long line of blanks that ends in a line separator, thousands of empty lines, a long run of
 * slashes). Bounded so that a property over it still runs in milliseconds.
 */
export const longTextArb: fc.Arbitrary<string> = fc
  .tuple(hostileTextArb, hostileUnit, fc.integer({ min: 1000, max: 20_000 }), hostileTextArb)
  .map(([before, piece, times, after]) => before + piece.repeat(times) + after);

/** A JSON number as text, in the forms a reader may read differently. */
const numberTextArb: fc.Arbitrary<string> = fc.oneof(
  fc.constantFrom('2', '2.0', '2e0', '20e-1', '0.2e1', '1', '1.0', '-0', '3', '1e999', '-1e999'),
  fc.constantFrom('1' + '0'.repeat(400), '2.' + '0'.repeat(400), '0.' + '0'.repeat(400) + '1'),
  fc.double({ noNaN: true, noDefaultInfinity: true }).map((value) => JSON.stringify(value)),
);

/**
 * A JSON string as text: hostile contents written by the standard writer (lone surrogates
 * become escapes), or escapes written by hand, lone surrogates and NUL among them.
 */
const stringTextArb: fc.Arbitrary<string> = fc.oneof(
  { weight: 4, arbitrary: hostileTextArb.map((text) => JSON.stringify(text)) },
  {
    weight: 1,
    arbitrary: fc.constantFrom(
      '"\\ud800"',
      '"\\udfff\\ud800"',
      '"\\u0000"',
      '"\\uFEFF/Idea"',
      '"\\u002fidea"',
      '"2024-05-02"',
      '"idea"',
    ),
  },
);

/** A member name as JSON text: one the readers look for, one on every prototype, or any. */
const nameTextArb: fc.Arbitrary<string> = fc.oneof(
  fc
    .constantFrom(
      'version',
      'journals',
      'entries',
      'keywords',
      'notebooks',
      'filed',
      'dataDir',
      '',
      '0',
      '2024-05-02',
      'idea',
      'Idea',
      ' /Idea ',
      ...PROTOTYPE_NAMES,
    )
    .map((name) => JSON.stringify(name)),
  stringTextArb,
);

/**
 * A JSON document as text, built member by member so that it can hold what no writer produces:
 * duplicate names, `__proto__` members and numbers beyond every range. Nesting stays shallow
 * here; `deepJsonArb` makes the deep documents.
 */
export const jsonTextArb: fc.Arbitrary<string> = fc.letrec<{ value: string }>((tie) => ({
  value: fc.oneof(
    { depthSize: 'small', withCrossShrink: true },
    fc.constantFrom('null', 'true', 'false'),
    numberTextArb,
    stringTextArb,
    fc.array(tie('value'), { maxLength: 5 }).map((items) => `[${items.join(',')}]`),
    fc
      .array(fc.tuple(nameTextArb, tie('value')), { maxLength: 5 })
      .map((members) => `{${members.map(([name, value]) => `${name}:${value}`).join(',')}}`),
  ),
})).value;

/** A document nested thousands of levels deep, in arrays or objects, with its end or not. */
export const deepJsonArb: fc.Arbitrary<string> = fc
  .tuple(fc.integer({ min: 1000, max: 50_000 }), fc.constantFrom('array', 'object'), fc.boolean())
  .map(([depth, kind, closed]) => {
    const open = kind === 'array' ? '[' : '{"__proto__":';
    const close = kind === 'array' ? ']' : '}';
    return open.repeat(depth) + (kind === 'array' ? '' : '1') + (closed ? close.repeat(depth) : '');
  });

/**
 * A stored journal as text, damaged or not: a version-2 or version-1 object whose members are
 * hostile JSON values, whose version is written in any number form or as a string, and whose
 * members may come twice; then possibly cut short or with hostile text put in at some place.
 */
export const storedJournalTextArb: fc.Arbitrary<string> = fc
  .tuple(
    fc.oneof(numberTextArb, fc.constantFrom('"2"', 'null', '[2]')),
    fc.array(
      fc.tuple(
        fc.constantFrom('journals', 'entries', 'keywords', 'notebooks', 'filed', '__proto__'),
        jsonTextArb,
      ),
      { maxLength: 7 },
    ),
    fc.option(fc.tuple(fc.nat(), hostileTextArb, fc.boolean()), { freq: 3 }),
  )
  .map(([version, members, damage]) => {
    const body = members.map(([name, value]) => `${JSON.stringify(name)}:${value}`);
    const text = `{"version":${version}${body.map((member) => `,${member}`).join('')}}`;
    if (damage === null) return text;
    const [at, inserted, cut] = damage;
    const place = at % (text.length + 1);
    return cut ? text.slice(0, place) : text.slice(0, place) + inserted + text.slice(place);
  });

/** Whether the text map is a plain object of own string members on the standard prototype. */
function isPlainTextMap(map: unknown): boolean {
  return (
    typeof map === 'object' &&
    map !== null &&
    Object.getPrototypeOf(map) === Object.prototype &&
    Object.values(map).every((text) => typeof text === 'string')
  );
}

/**
 * Why the value is not a normalised journal state, or null when it is one: version 2, plain
 * text maps, keywords that are distinct normalised slugs, notebook names that are normalised
 * slugs, filed keys that are texts, and reading its JSON form gives the same state again.
 */
export function whyNotNormal(state: JournalState): string | null {
  if (state.version !== 2) return 'the version is not 2';
  if (!isPlainTextMap(state.journals)) return 'the days are not a plain text map';
  if (!isPlainTextMap(state.notebooks)) return 'the notebooks are not a plain text map';
  const names = Object.keys(state.notebooks);
  if (!names.every((name) => isValidSlug(name) && normalizeSlug(name) === name)) {
    return 'a notebook name is not a normalised slug';
  }
  const keywords = state.keywords;
  if (!keywords.every((slug) => isValidSlug(slug) && normalizeSlug(slug) === slug)) {
    return 'a keyword is not a normalised slug';
  }
  if (new Set(keywords).size !== keywords.length) return 'a keyword comes twice';
  if (!state.filed.every((key) => typeof key === 'string')) return 'a filed key is not text';
  const json = stateToJson(state);
  if (stateToJson(parseState(json)) !== json) return 'reading its JSON form changes it';
  return null;
}
