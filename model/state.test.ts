import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  applyJournal,
  emptyState,
  isBlank,
  isFutureDay,
  isReservedSlug,
  isValidDateKey,
  isValidSlug,
  normalizeSlug,
  normalizeState,
  parseState,
  slugWords,
  stateToJson,
  trimText,
  writeNotebook,
  type JournalState,
} from './state';
import type { FiledKey } from './clips';

const EMPTY = { version: 2, journals: {}, keywords: [], notebooks: {}, filed: [] };

function state(fields: Partial<JournalState>): JournalState {
  return { ...emptyState(), ...fields };
}

describe('blank text and trimming', () => {
  const whiteSpace = [
    '\t',
    '\n',
    '\v',
    '\f',
    '\r',
    ' ',
    '\u00a0',
    '\u1680',
    '\u2000',
    '\u2005',
    '\u200a',
    '\u2028',
    '\u2029',
    '\u202f',
    '\u205f',
    '\u3000',
    '\ufeff',
  ];
  test.each(whiteSpace.map((c) => [c.charCodeAt(0).toString(16), c]))(
    'U+%s is white space',
    (_, c) => {
      expect(isBlank(c + c)).toBe(true);
      expect(trimText(`${c}a${c}b${c}`)).toBe(`a${c}b`);
    },
  );

  // Characters that look blank or are white space elsewhere but are not in the set.
  test.each([
    ['zero-width space', '\u200b'],
    ['next line', '\u0085'],
    ['mongolian vowel separator', '\u180e'],
    ['word joiner', '\u2060'],
    ['letter', 'x'],
  ])('%s is not white space', (_, c) => {
    expect(isBlank(` ${c} `)).toBe(false);
    expect(trimText(` ${c} `)).toBe(c);
  });

  test('the empty text is blank and trims to itself', () => {
    expect(isBlank('')).toBe(true);
    expect(trimText('')).toBe('');
    expect(trimText(' \n ')).toBe('');
  });
});

describe('slugs', () => {
  test.each([
    ['a', true],
    ['a'.repeat(48), true],
    ['a'.repeat(49), false],
    ['a-b-c', true],
    ['Work-Log2', true],
    ['a-', false],
    ['-a', false],
    ['a--b', false],
    ['9a', false],
    ['', false],
    ['my notes', false],
    ['idea/', false],
    ['a_b', false],
    // Letters of any script, with the marks their words need; digits of any script after a letter.
    ['ideé', true],
    ['ide\u0301e', true],
    ['идея', true],
    ['Ἰδέα', true],
    ['日記', true],
    ['विचार', true],
    ['מחשבה', true],
    ['فكرة-٣', true],
    ['ความคิด', true],
    ['𝐀𝐁', true],
    ['\u0301a', false],
    ['a-\u0301', false],
    ['٣a', false],
    ['a😀', false],
    ['a\u00a0b', false],
    ['a\ud800', false],
    ['a—b', false],
    // The limit counts code points: 48 letters beyond the Basic Multilingual Plane are 96 units.
    ['𝐀'.repeat(48), true],
    ['𝐀'.repeat(49), false],
    ['ж'.repeat(48), true],
    ['ж'.repeat(49), false],
  ])('isValidSlug(%j) is %s', (text, valid) => {
    expect(isValidSlug(text)).toBe(valid);
  });

  test.each([
    ['COM1', true],
    ['lpt9', true],
    ['Con', true],
    ['nul', true],
    ['aux', true],
    ['prn', true],
    ['com10', false],
    ['console', false],
    ['lpt', false],
    ['xcon', false],
  ])('isReservedSlug(%j) is %s', (text, reserved) => {
    expect(isReservedSlug(text)).toBe(reserved);
  });

  test.each([
    ['//Idea', 'idea'],
    ['Idea/', 'idea/'],
    [' /Idea ', 'idea'],
    ['/ idea', ' idea'],
    ['\u3000Work-Log\n', 'work-log'],
    ['', ''],
    ['/IDÉE', 'idée'],
    ['Ide\u0301e', 'idée'],
    ['ИДЕЯ', 'идея'],
    ['ΟΔΟΣ', 'οδος'.slice(0, 3) + 'ς'],
    ['İz', 'i\u0307z'],
    ['Straße', 'straße'],
  ])('normalizeSlug(%j) is %j', (text, slug) => {
    expect(normalizeSlug(text)).toBe(slug);
  });

  test('slugWords shows hyphens as spaces', () => {
    expect(slugWords('work-log-2')).toBe('work log 2');
  });
});

describe('date keys', () => {
  test.each([
    ['2024-02-29', true],
    ['2000-02-29', true],
    ['1000-01-01', true],
    ['9999-12-31', true],
    ['2025-03-14', true],
    ['2023-02-29', false],
    ['1900-02-29', false],
    ['2024-13-01', false],
    ['2024-04-31', false],
    ['2024-00-10', false],
    ['2024-01-00', false],
    ['0999-12-31', false],
    ['0000-01-01', false],
    ['2024-1-05', false],
    ['2024-01-05 ', false],
    ['2024-01-05\n', false],
    ['２０２４-01-05', false],
    ['hello', false],
  ])('isValidDateKey(%j) is %s', (text, valid) => {
    expect(isValidDateKey(text)).toBe(valid);
  });

  test.each([
    ['2025-03-15', '2025-03-14', true],
    ['2025-03-14', '2025-03-14', false],
    ['2024-12-31', '2025-03-14', false],
    ['hello', '2025-03-14', true],
  ])('isFutureDay(%j, %j) is %s', (day, today, future) => {
    expect(isFutureDay(day, today)).toBe(future);
  });
});

describe('parseState', () => {
  test.each([
    ['absent', undefined],
    ['null text', null],
    ['empty text', ''],
    ['not JSON', '{version: 2'],
    ['JSON null', 'null'],
    ['an array', '[{"version":2}]'],
    ['a number', '2'],
    ['a string', '"x"'],
    ['true', 'true'],
    ['version as text', '{"version":"2","journals":{"2025-03-14":"a"}}'],
    ['version 3', '{"version":3,"journals":{"2025-03-14":"a"}}'],
    ['no version', '{"journals":{"2025-03-14":"a"}}'],
  ])('%s gives the empty record', (_, text) => {
    expect(parseState(text)).toEqual(EMPTY);
  });

  test('version 2 may be written 2.0', () => {
    expect(parseState('{"version":2.0,"journals":{"2025-03-14":"a"}}').journals).toEqual({
      '2025-03-14': 'a',
    });
  });

  test('a version-1 record gives its days and nothing else', () => {
    const text = JSON.stringify({
      version: 1,
      entries: { '2025-03-01': 'a', '2025-03-02': 'b', x: 3 },
      keywords: ['idea'],
      notebooks: { idea: 'n' },
      filed: ['k'],
    });
    expect(parseState(text)).toEqual({
      ...EMPTY,
      journals: { '2025-03-01': 'a', '2025-03-02': 'b' },
    });
  });

  test.each([
    [
      'keywords are normalised, unique and valid; reserved names stay',
      { keywords: [' /Idea ', 'idea', 'Work-Log', 'bad name', 'con', 7, null] },
      { keywords: ['idea', 'work-log', 'con'] },
    ],
    [
      'the later of two notebook names with the same slug wins',
      { notebooks: { '/Idea': 'a', idea: 'b' } },
      { notebooks: { idea: 'b' } },
    ],
    [
      'notebooks with invalid names or non-text values are dropped',
      { notebooks: { '9lives': 'a', 'my notes': 'b', work: 3, ok: '' } },
      { notebooks: { ok: '' } },
    ],
    [
      'day names are taken unchecked, blank texts too, non-text values dropped',
      { journals: { hello: 'a', '2024-02-30': 'b', '2025-03-14': ' ', '2025-03-15': 5 } },
      { journals: { hello: 'a', '2024-02-30': 'b', '2025-03-14': ' ' } },
    ],
    [
      'an array of days counts as an object of its indexes',
      { journals: ['a', 3, 'c'] },
      { journals: { '0': 'a', '2': 'c' } },
    ],
    [
      'filed keeps equal keys and drops other values',
      { filed: ['k', 'k', 3, { a: 1 }] },
      { filed: ['k', 'k'] },
    ],
    [
      'members of the wrong type become empty while the rest survives',
      { journals: 'x', keywords: { 0: 'idea' }, notebooks: ['a'], filed: 'k', other: 1 },
      {},
    ],
    [
      'notebook names that are object members are ordinary names',
      { notebooks: { constructor: 'a', toString: 'b', hasOwnProperty: 'c' } },
      { notebooks: { constructor: 'a', tostring: 'b', hasownproperty: 'c' } },
    ],
  ])('%s', (_, members, expected) => {
    expect(parseState(JSON.stringify({ version: 2, ...members }))).toEqual({
      ...EMPTY,
      ...expected,
    });
  });

  test('a day named __proto__ is an own member and leaves the prototype alone', () => {
    const parsed = parseState('{"version":2,"journals":{"__proto__":"x","constructor":"y"}}');
    expect(Object.hasOwn(parsed.journals, '__proto__')).toBe(true);
    expect(Object.getPrototypeOf(parsed.journals)).toBe(Object.prototype);
    expect(Object.keys(parsed.journals)).toEqual(['__proto__', 'constructor']);
    expect(stateToJson(parsed)).toContain('"__proto__":"x"');
  });
});

describe('JSON form and normalising a value', () => {
  test('members are written compactly in their fixed order', () => {
    const value = {
      filed: ['k' as FiledKey],
      notebooks: { idea: 'n' },
      keywords: ['idea'],
      journals: { '2025-03-14': 'a' },
      version: 2 as const,
    };
    expect(stateToJson(value)).toBe(
      '{"version":2,"journals":{"2025-03-14":"a"},"keywords":["idea"],"notebooks":{"idea":"n"},"filed":["k"]}',
    );
  });

  test.each([
    ['not an object', 'x', EMPTY],
    ['null', null, EMPTY],
    ['a value with no JSON form', { version: 2, journals: { a: 1n } }, EMPTY],
    [
      'members of the wrong type',
      { version: 2, journals: { a: 'x', b: 2 }, keywords: ['Idea', 'idea', '9'], filed: 'k' },
      { ...EMPTY, journals: { a: 'x' }, keywords: ['idea'] },
    ],
    ['another version', { version: 1, entries: { a: 'x' } }, EMPTY],
  ])('normalizeState of %s', (_, value, expected) => {
    expect(normalizeState(value)).toEqual(expected);
  });

  test('normalizeState gives back a record that was read as it is, and still reads any copy of it', () => {
    const read = parseState('{"version":2,"journals":{"2025-03-14":"a"},"keywords":["Idea"]}');
    expect(normalizeState(read)).toBe(read);
    const copy = { ...read, keywords: ['Idea', 'idea', '1x'] };
    expect(normalizeState(copy)).toEqual({ ...read, keywords: ['idea'] });
  });

  test('normalizeState keeps a day named __proto__ as an own member', () => {
    const journals = Object.defineProperty({}, '__proto__', { value: 'x', enumerable: true });
    const normalised = normalizeState({ ...emptyState(), journals });
    expect(Object.hasOwn(normalised.journals, '__proto__')).toBe(true);
    expect(Object.getPrototypeOf(normalised.journals)).toBe(Object.prototype);
  });
});

describe('applyJournal and writeNotebook', () => {
  const base = state({ journals: { '2025-03-14': 'a' }, notebooks: { idea: 'n' } });

  test.each([
    ['a blank text removes the day', '2025-03-14', ' \n\t\u3000', {}],
    ['surrounding blanks are kept', '2025-03-14', '  a b \n', { '2025-03-14': '  a b \n' }],
    ['a new day is added', '2025-03-15', 'b', { '2025-03-14': 'a', '2025-03-15': 'b' }],
    ['the key is not checked', 'hello', 'b', { '2025-03-14': 'a', hello: 'b' }],
  ])('%s', (_, key, text, journals) => {
    const next = applyJournal(base, key, text);
    expect(next.journals).toEqual(journals);
    expect(next.notebooks).toBe(base.notebooks);
    expect(base.journals).toEqual({ '2025-03-14': 'a' });
  });

  test.each([
    ['the same text', '2025-03-14', 'a'],
    ['a blank text for an absent day', '2025-03-15', '  '],
    ['a blank text for a day named like an object member', 'constructor', ''],
  ])('%s returns the same record', (_, key, text) => {
    expect(applyJournal(base, key, text)).toBe(base);
  });

  test('days named __proto__ and constructor are ordinary days', () => {
    let next = applyJournal(base, '__proto__', 'x');
    next = applyJournal(next, 'constructor', 'y');
    expect(Object.getPrototypeOf(next.journals)).toBe(Object.prototype);
    expect(Object.keys(next.journals)).toEqual(['2025-03-14', '__proto__', 'constructor']);
    expect(parseState(stateToJson(next)).journals).toEqual(next.journals);
    const removed = applyJournal(next, '__proto__', '');
    expect(Object.keys(removed.journals)).toEqual(['2025-03-14', 'constructor']);
    expect(Object.getPrototypeOf(removed.journals)).toBe(Object.prototype);
  });

  test.each([
    ['Idea', 'x', { idea: 'x' }],
    ['/Work ', '', { idea: 'n', work: '' }],
    ['con', 'c', { idea: 'n', con: 'c' }],
    ['constructor', 'c', { idea: 'n', constructor: 'c' }],
  ])('writeNotebook(%j) writes the normalised notebook', (slug, text, notebooks) => {
    expect(writeNotebook(base, slug, text).notebooks).toEqual(notebooks);
  });

  test.each([
    ['an invalid slug', 'my notes', 'x'],
    ['the same text', 'IDEA', 'n'],
  ])('writeNotebook with %s returns the same record', (_, slug, text) => {
    expect(writeNotebook(base, slug, text)).toBe(base);
  });
});

describe('properties', () => {
  // Values shaped like stored journals, with the names and values that the rules treat specially.
  const name = fc.oneof(
    fc.constantFrom('idea', '/Idea', ' Work ', 'con', '9lives', 'my notes', 'a--b', '__proto__'),
    fc.constantFrom('constructor', 'toString', '2025-03-14', '2024-02-30', ''),
    fc.string({ maxLength: 6 }),
  );
  const member = fc.oneof(
    fc.string({ maxLength: 8 }),
    fc.constantFrom(' ', '\n', '\u3000'),
    fc.integer(),
    fc.constant(null),
    fc.boolean(),
  );
  const textMap = fc.oneof(
    fc.dictionary(name, member, { maxKeys: 6 }),
    fc.array(member, { maxLength: 4 }),
    member,
  );
  const list = fc.oneof(fc.array(fc.oneof(name, member), { maxLength: 6 }), member);
  const record = fc.record(
    {
      version: fc.constantFrom(1, 2, '2', 3, null),
      journals: textMap,
      entries: textMap,
      keywords: list,
      notebooks: textMap,
      filed: list,
    },
    { requiredKeys: [] },
  );
  const storedText = fc.oneof(
    record.map((value) => JSON.stringify(value)),
    fc.json(),
    fc.string({ maxLength: 20 }),
  );

  test('parseState never throws and is stable on its own JSON form', () => {
    fc.assert(
      fc.property(storedText, (text) => {
        const parsed = parseState(text);
        expect(parseState(stateToJson(parsed))).toEqual(parsed);
        expect(normalizeState(parsed)).toEqual(parsed);
      }),
      { numRuns: 500 },
    );
  });
});
