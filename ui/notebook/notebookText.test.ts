import { describe, expect, it } from 'vitest';
import {
  findHits,
  hitRuns,
  logDateAt,
  searchNotebook,
  stepHit,
  strippedOffset,
  stripLogDates,
  tabText,
} from './notebookText';

const NOTEBOOK = '2025-03-14 — buy a lamp\n\tfrom the market\n2025-03-15 — Lamp again\n';

describe('stripLogDates', () => {
  it.each([
    ['every line start', NOTEBOOK, 'buy a lamp\n\tfrom the market\nLamp again\n'],
    ['only at line starts', 'see 2025-03-14 — here', 'see 2025-03-14 — here'],
    ['unchecked dates', '9999-99-99 — odd', 'odd'],
    ['a tab before a date', '\t2025-03-14 — kept', '\t2025-03-14 — kept'],
    ['consecutive dated lines', '2025-01-01 — a\n2025-01-02 — b', 'a\nb'],
    ['a hyphen instead of the dash', '2025-03-14 - x', '2025-03-14 - x'],
    ['nothing', '', ''],
  ])('removes prefixes: %s', (_name, text, shown) => {
    expect(stripLogDates(text)).toBe(shown);
  });
});

describe('tabText', () => {
  it.each([
    ['stripping', NOTEBOOK, true, '  '],
    ['the first prefix', 'x\n2025-03-15 — a\n2024-01-01 — b', false, '2025-03-15 — '],
    ['a prefix inside a line', 'note 2025-03-15 — a', false, '2025-03-15 — '],
    ['no entry yet', '', false, '0000-00-00 — '],
  ])('%s', (_name, text, stripping, tab) => {
    expect(tabText(text, stripping)).toBe(tab);
  });
});

describe('searchNotebook', () => {
  it.each([
    ['an empty query', '', { kind: 'all' }],
    ['a blank query', ' \t ', { kind: 'all' }],
    ['no occurrence', 'chair', { kind: 'empty', query: 'chair' }],
    ['a trimmed query in the status', '  chair ', { kind: 'empty', query: 'chair' }],
  ])('%s', (_name, query, expected) => {
    expect(searchNotebook(NOTEBOOK, query)).toEqual(expected);
  });

  it('finds every letter case of the trimmed query', () => {
    expect(searchNotebook('lamp Lamp LAMP', ' lamp ')).toEqual({
      kind: 'hits',
      hits: [
        { start: 0, end: 4 },
        { start: 5, end: 9 },
        { start: 10, end: 14 },
      ],
    });
  });
});

describe('findHits', () => {
  it.each([
    ['a dot only matches a dot', 'a.c abc', '.', [[1, 2]]],
    ['a star and brackets are literal', 'a*[b] ab', '*[b]', [[1, 5]]],
    ['a backslash and a dollar', 'x\\$y $y', '\\$', [[1, 3]]],
    [
      'no overlaps',
      'aaaa',
      'aa',
      [
        [0, 2],
        [2, 4],
      ],
    ],
    ['a parenthesis and a pipe', '(a|b) a', '(a|b)', [[0, 5]]],
    ['offsets in code units after an astral character', '😀lamp', 'LAMP', [[2, 6]]],
  ])('%s', (_name, text, query, spans) => {
    expect(findHits(text, query)).toEqual(spans.map(([start, end]) => ({ start, end })));
  });
});

describe('hitRuns', () => {
  it('cuts the text at the edges of the hits and keeps every character', () => {
    const text = 'lamp and lamp.';
    const runs = hitRuns(text, findHits(text, 'lamp'));
    expect(runs).toEqual([
      { text: 'lamp', hit: true, start: 0 },
      { text: ' and ', hit: false, start: 4 },
      { text: 'lamp', hit: true, start: 9 },
      { text: '.', hit: false, start: 13 },
    ]);
    expect(runs.map((run) => run.text).join('')).toBe(text);
  });
});

describe('stepHit and logDateAt', () => {
  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, -1, 0],
    [0, 0, 1, 0],
  ] as const)('from hit %i of %i, a step of %i goes to %i', (current, count, step, next) => {
    expect(stepHit(current, count, step)).toBe(next);
  });

  const text = '2025-03-01 — fix the lamp\n\tmore 2025-03-05\n2025-02-30 — no day\n';
  it.each([
    [0, '2025-03-01'],
    [10, '2025-03-01'],
    [11, null],
    [20, null],
    // A date inside the text is no log date.
    [text.indexOf('2025-03-05') + 2, null],
    // A log date that names no real day opens nothing.
    [text.indexOf('2025-02-30') + 2, null],
  ])('offset %i is on the log date %s', (offset, date) => {
    expect(logDateAt(text, offset)).toBe(date);
  });
});

describe('strippedOffset', () => {
  const text = '2025-03-01 — fix the lamp\n\tmore\n2025-03-02 — a kite\n';
  it.each([
    [0, 0],
    [13, 0],
    [17, 4],
    [text.indexOf('kite'), stripLogDates(text).indexOf('kite')],
    [text.indexOf('more'), stripLogDates(text).indexOf('more')],
    // Inside a removed prefix: where the prefix stood.
    [text.indexOf('2025-03-02') + 4, stripLogDates(text).indexOf('a kite')],
  ])('offset %i of the text is %i of the text without dates', (offset, shown) => {
    expect(strippedOffset(text, offset)).toBe(shown);
  });
});
