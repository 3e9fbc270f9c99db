import { describe, expect, it } from 'vitest';
import {
  describeMatch,
  notebookEntryStarts,
  notebookResults,
  findDocuments,
  matchingDocuments,
  narrows,
  searchMatcher,
} from './journalSearch';
import { EMPTY_INDEX, searchDocument, updateSearchIndex } from './searchIndex';
import { parseSearchQuery } from './searchQuery';
import { typedDate } from './typedDate';

const TODAY = '2025-03-14';

function indexOf(journals: Record<string, string>, notebooks: Record<string, string> = {}) {
  return updateSearchIndex(EMPTY_INDEX, { journals, notebooks }, TODAY);
}

function find(query: string, journals: Record<string, string>, notebooks = {}) {
  const matcher = searchMatcher(parseSearchQuery(query));
  return matchingDocuments(indexOf(journals, notebooks), matcher).map((d) => d.key);
}

describe('parseSearchQuery', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['lamp', ['lamp']],
    ['  red   lamp ', ['red', 'lamp']],
    ['"red lamp"', ['red lamp']],
    ['buy "red lamp" now', ['buy', 'red lamp', 'now']],
    ['"red lamp', ['red lamp']],
    ['""', []],
    ['Lamp lamp LAMP', ['Lamp']],
    ['a"b"c', ['a', 'b', 'c']],
  ])('%j has the terms %j', (text, terms) => {
    expect(parseSearchQuery(text).terms).toEqual(terms);
  });
});

describe('matchingDocuments', () => {
  const journals = {
    '2025-03-10': 'Bought a red Lamp.\nThen tea.',
    '2025-03-12': 'The lamp is red? Yes.',
    '2025-03-01': 'nothing here',
    '2025-03-20': 'a lamp from the future',
    '2025-03-05': '   ',
    'not-a-day': 'lamp',
    '2025-02-30': 'lamp',
  };

  it('lists days holding every word, newest first, without future, blank or invalid days', () => {
    expect(find('lamp', journals)).toEqual(['2025-03-12', '2025-03-10']);
    expect(find('RED lamp', journals)).toEqual(['2025-03-12', '2025-03-10']);
    expect(find('lamp tea', journals)).toEqual(['2025-03-10']);
    expect(find('lamp coffee', journals)).toEqual([]);
  });

  it('matches a quoted phrase only as a phrase', () => {
    expect(find('"red lamp"', journals)).toEqual(['2025-03-10']);
    expect(find('"lamp is red"', journals)).toEqual(['2025-03-12']);
  });

  it('takes every character literally', () => {
    expect(find('red?', journals)).toEqual(['2025-03-12']);
    expect(find('.', journals)).toEqual(['2025-03-12', '2025-03-10']);
    expect(find('l.mp', journals)).toEqual([]);
    expect(find('(', { '2025-01-01': 'a (b)', '2025-01-02': 'ab' })).toEqual(['2025-01-01']);
  });

  it('lists notebooks after the days, by slug', () => {
    const notebooks = { work: '2025-03-10 — lamp', idea: '2025-03-10 — lamp too', empty: '' };
    expect(find('lamp', { '2025-03-10': 'lamp' }, notebooks)).toEqual([
      '2025-03-10',
      'idea',
      'work',
    ]);
  });

  it('treats member names such as __proto__ like any other', () => {
    const notebooks = JSON.parse('{"__proto__": "lamp", "constructor": "lamp"}') as Record<
      string,
      string
    >;
    expect(find('lamp', {}, notebooks)).toEqual(['__proto__', 'constructor']);
  });
});

describe('findDocuments', () => {
  const index = indexOf(
    {
      '2025-03-10': 'Bought a red Lamp.\nThen tea.',
      '2025-03-11': 'The lamp is red.',
      '2025-03-12': 'red paint',
      // A text whose lower case is longer (dotted capital I) is compared by pattern instead.
      '2025-03-13': 'İ saw a LAMPLIGHTER',
    },
    { work: 'lamp and red tape' },
  );
  const matcherOf = (query: string) => searchMatcher(parseSearchQuery(query));

  it.each([
    // [earlier query, query, whether the earlier matches are enough to look through]
    ['la', 'lamp', true],
    ['lamp', 'lamplighter', true],
    ['red', 'red lamp', true],
    ['red lamp', '"red lamp"', true],
    ['LAMP', 'lamp RED', true],
    ['lamp red', 'lamp', false],
    ['lamp', 'red', false],
    ['', 'lamp', false],
  ])('after %j, %j finds what a whole search finds', (earlier, query, narrowing) => {
    const previous = findDocuments(index, matcherOf(earlier), null);
    expect(narrows(matcherOf(query), previous.matcher)).toBe(narrowing);
    const found = findDocuments(index, matcherOf(query), previous).documents.map((d) => d.key);
    expect(found).toEqual(matchingDocuments(index, matcherOf(query)).map((d) => d.key));
  });

  it('starts afresh for another index', () => {
    const previous = findDocuments(index, matcherOf('la'), null);
    const other = indexOf({ '2025-03-01': 'lamp' });
    expect(findDocuments(other, matcherOf('lamp'), previous).documents.map((d) => d.key)).toEqual([
      '2025-03-01',
    ]);
  });
});

describe('updateSearchIndex', () => {
  it('keeps unchanged documents and follows a changed day', () => {
    const first = indexOf({ '2025-03-10': 'a', '2025-03-11': 'b' }, { idea: 'x' });
    const typed = updateSearchIndex(
      first,
      { journals: { ...first.journals, '2025-03-11': 'bc' }, notebooks: first.notebooks },
      TODAY,
    );
    expect(typed.books).toBe(first.books);
    expect(typed.days[0]).toMatchObject({ key: '2025-03-11', text: 'bc' });
    expect(typed.days[1]).toBe(first.days[1]);
  });

  it.each([
    ['a new day', { '2025-03-10': 'a', '2025-03-11': 'b', '2025-03-12': 'c' }],
    ['a day turned blank', { '2025-03-10': 'a', '2025-03-11': ' ' }],
    ['a day removed', { '2025-03-11': 'b' }],
    ['a day renamed', { '2025-03-09': 'a', '2025-03-11': 'b' }],
  ])('lists the days afresh after %s', (_name, journals) => {
    const first = indexOf({ '2025-03-10': 'a', '2025-03-11': 'b' });
    const next = updateSearchIndex(first, { journals, notebooks: {} }, TODAY);
    expect(next.days.map((d) => d.key)).toEqual(indexOf(journals).days.map((d) => d.key));
  });

  it('takes in the days that stop being future when today moves on', () => {
    const journals = { '2025-03-14': 'a', '2025-03-15': 'b' };
    const first = indexOf(journals);
    expect(first.days.map((d) => d.key)).toEqual(['2025-03-14']);
    const next = updateSearchIndex(first, { journals, notebooks: {} }, '2025-03-15');
    expect(next.days.map((d) => d.key)).toEqual(['2025-03-15', '2025-03-14']);
  });
});

describe('describeMatch', () => {
  function describeOf(query: string, text: string) {
    const matcher = searchMatcher(parseSearchQuery(query));
    return describeMatch(matcher, searchDocument('day', TODAY, text));
  }

  it('shows the line of the first hit with every hit of every term marked', () => {
    const text = 'first line\nThe Lamp and the lamp are red\nlamp again';
    const result = describeOf('red lamp', text)!;
    expect(result.first).toEqual({ start: 15, end: 19 });
    expect(result.excerpt.text).toBe('The Lamp and the lamp are red');
    expect(result.excerpt.hits).toEqual([
      { start: 4, end: 8 },
      { start: 17, end: 21 },
      { start: 26, end: 29 },
    ]);
    expect(result.excerpt).toMatchObject({ cutBefore: false, cutAfter: false });
  });

  it('joins overlapping hits of different terms', () => {
    const result = describeOf('lamp "red lamp"', 'a red lamp')!;
    expect(result.first).toEqual({ start: 2, end: 10 });
    expect(result.excerpt.hits).toEqual([{ start: 2, end: 10 }]);
  });

  it('cuts a long line around its first hit', () => {
    const text = `${'x'.repeat(500)} lamp ${'y'.repeat(500)}`;
    const { excerpt } = describeOf('lamp', text)!;
    expect(excerpt.text.length).toBe(160);
    expect(excerpt).toMatchObject({ cutBefore: true, cutAfter: true });
    const hit = excerpt.hits[0]!;
    expect(excerpt.text.slice(hit.start, hit.end)).toBe('lamp');
  });

  it('keeps the offsets of a text whose lower case has another length', () => {
    // A dotted capital I is two code units in lower case.
    const result = describeOf('lamp', 'İİİ LAMP and lamp')!;
    expect(result.first).toEqual({ start: 4, end: 8 });
    expect(result.excerpt.hits).toEqual([
      { start: 4, end: 8 },
      { start: 13, end: 17 },
    ]);
    expect(describeOf('i̇', 'x i̇ y')?.first).toEqual({ start: 2, end: 4 });
  });

  it('is null for a text without any term', () => {
    expect(describeOf('lamp', 'tea')).toBeNull();
  });

  it.each([
    // query, text, the line shown
    ['red lamp', 'a lamp\nsome tea\nthe red lamp\nred lamp again', 'the red lamp'],
    ['red lamp tea', 'lamp\nred tea\nlamp and red\nred', 'red tea'],
    ['red lamp tea', 'tea\nlamp\nred lamp\nred lamp tea', 'red lamp tea'],
    ['lamp', 'no\nthe lamp\nlamp', 'the lamp'],
    ['"red lamp" tea', 'red\nlamp\ntea and a red lamp', 'tea and a red lamp'],
    ['RED Lamp', 'Lamp\nred LAMP', 'red LAMP'],
  ])('for %j shows the first line holding all words, else most of them', (query, text, line) => {
    const result = describeOf(query, text)!;
    expect(result.excerpt.text).toBe(line);
    // The result opens at the first hit of that line.
    const at = text.indexOf(line);
    expect(result.first.start).toBeGreaterThanOrEqual(at);
    expect(result.first.end).toBeLessThanOrEqual(at + line.length);
  });
});

describe('notebook results', () => {
  const NOTEBOOK =
    '2025-03-10 — buy a red lamp\n\n' +
    '2025-03-11 — paint\n\tthe wall red\n\n' +
    '2025-03-12 — a lamp for the hall\n\n';
  function resultsOf(query: string, text = NOTEBOOK) {
    const matcher = searchMatcher(parseSearchQuery(query));
    return notebookResults(matcher, searchDocument('notebook', 'idea', text));
  }

  it('splits a notebook into its entries, each starting at its log date', () => {
    expect(notebookEntryStarts(NOTEBOOK)).toEqual([0, 29, 63]);
    expect(notebookEntryStarts('loose words\n2025-03-10 — x\n')).toEqual([0, 12]);
  });

  it('makes every matching entry a result of its own, opening at its hit', () => {
    const results = resultsOf('lamp');
    expect(results.map((r) => [r.entryStart, r.excerpt.text])).toEqual([
      [0, '2025-03-10 — buy a red lamp'],
      [63, '2025-03-12 — a lamp for the hall'],
    ]);
    expect(NOTEBOOK.slice(results[1]!.first.start, results[1]!.first.end)).toBe('lamp');
  });

  it('takes an entry only when it holds every word; a notebook spread over entries is one result', () => {
    expect(resultsOf('red wall').map((r) => r.entryStart)).toEqual([29]);
    expect(resultsOf('red wall').map((r) => r.excerpt.text)).toEqual(['\tthe wall red']);
    const spread = resultsOf('paint hall');
    expect(spread.map((r) => r.entryStart)).toEqual([0]);
    expect(spread).toHaveLength(1);
  });
});

describe('typedDate', () => {
  it.each([
    ['2024-05-03', '2024-05-03'],
    [' 2024/5/3 ', '2024-05-03'],
    ['2024.05.03', '2024-05-03'],
    ['May 3 2024', '2024-05-03'],
    ['may 3, 2024', '2024-05-03'],
    ['3 May 2024', '2024-05-03'],
    ['3rd May', '2024-05-03'],
    ['3 May', '2024-05-03'],
    ['March 3', '2025-03-03'],
    ['Mar 14', '2025-03-14'],
    ['14 sept', '2024-09-14'],
    ['Friday, March 14', '2025-03-14'],
    ['Feb 29', '2024-02-29'],
    ['today', TODAY],
    ['Yesterday', '2025-03-13'],
  ])('%j is %s', (text, key) => {
    expect(typedDate(text, TODAY)).toBe(key);
  });

  it.each([
    'lamp',
    'May',
    '3',
    '2024-02-30',
    '2025-03-15',
    'March 15 2025',
    'Ma 3',
    'May 32',
    'May 3 24',
    'May 3 2024 lamp',
  ])('%j offers no day', (text) => {
    expect(typedDate(text, TODAY)).toBeNull();
  });
});
