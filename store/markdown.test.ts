import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips, makeFiledKey } from '../model/clips';
import { emptyState, isBlank, type JournalState } from '../model/state';
import { folderStateArb, textArb } from './arbitraries';
import { exportFileName, journalToMarkdown, markdownToState } from './markdown';

function journal(parts: Partial<JournalState>): JournalState {
  return { ...emptyState(), ...parts };
}

const lines = (...parts: string[]): string => parts.join('\n');

describe('journalToMarkdown', () => {
  test.each([
    {
      name: 'the empty journal',
      state: emptyState(),
      document: '# Dovrel\n\nNothing written yet.\n',
    },
    {
      name: 'keywords alone',
      state: journal({ keywords: ['idea', 'work-log'] }),
      document: lines('# Dovrel', '', '## Keywords', '', '- /idea', '- /work-log', ''),
    },
    {
      name: 'notebooks by character order of their slugs, texts unchanged',
      state: journal({ notebooks: { ab: 'x\n', 'a-b': '', a1: 'z' } }),
      document: lines(
        '# Dovrel',
        '',
        '## Notebooks',
        '',
        '### /a-b',
        '',
        '',
        '',
        '### /a1',
        '',
        'z',
        '',
        '### /ab',
        '',
        'x',
        '',
        '',
      ),
    },
    {
      name: 'days newest first, blank ones and odd keys too',
      state: journal({
        journals: { '2024-05-01': 'first', '2024-12-31': 'last\n\n', '2024-05-10': ' ' },
      }),
      document: lines(
        '# Dovrel',
        '',
        '## Journal',
        '',
        '### 2024-12-31',
        '',
        'last',
        '',
        '',
        '',
        '### 2024-05-10',
        '',
        ' ',
        '',
        '### 2024-05-01',
        '',
        'first',
        '',
      ),
    },
    {
      name: 'all three sections in order',
      state: journal({
        keywords: ['idea'],
        journals: { '2024-05-02': '/idea lamp\n' },
        notebooks: { idea: '2024-05-02 — lamp\n' },
        filed: [makeFiledKey('2024-05-02', 'idea', 'lamp')],
      }),
      document: lines(
        '# Dovrel',
        '',
        '## Keywords',
        '',
        '- /idea',
        '',
        '## Notebooks',
        '',
        '### /idea',
        '',
        '2024-05-02 — lamp',
        '',
        '',
        '## Journal',
        '',
        '### 2024-05-02',
        '',
        '/idea lamp',
        '',
        '',
      ),
    },
  ])('$name', ({ state, document }) => {
    expect(journalToMarkdown(state)).toBe(document);
  });
});

describe('exportFileName', () => {
  test.each([
    ['2024-05-02T12:00:00Z', 'dovrel-2024-05-02.md'],
    // The UTC date, which near midnight is not the local one.
    ['2024-05-02T23:30:00-02:00', 'dovrel-2024-05-03.md'],
    ['2024-01-01T00:30:00+01:00', 'dovrel-2023-12-31.md'],
    ['0999-03-04T00:00:00Z', 'dovrel-0999-03-04.md'],
  ])('%s gives %s', (moment, name) => {
    expect(exportFileName(new Date(moment))).toBe(name);
  });

  test('names today by default', () => {
    expect(exportFileName()).toMatch(/^dovrel-\d{4}-\d{2}-\d{2}\.md$/);
  });

  test('refuses an invalid date', () => {
    expect(() => exportFileName(new Date(Number.NaN))).toThrow(RangeError);
  });
});

describe('markdownToState', () => {
  test.each([
    ['an empty text', ''],
    ['text without a title', 'Dovrel\n\n## Journal\n'],
    ['a title of the wrong level', '## Dovrel\n'],
    ['a title without a blank', '#Dovrel\n'],
    ['an indented title', ' # Dovrel\n'],
    ['another title', '# Dovrel notes\n'],
    ['a lower-case title', '# dovrel\n'],
  ])('refuses %s', (_name, text) => {
    expect(markdownToState(text)).toBeNull();
  });

  test.each([
    ['the title alone', '# Dovrel'],
    ['a title with blanks', '#\tDovrel  \t\n'],
    ['a title further down', 'My journal\n\n# Dovrel\n'],
    // The blank after the number sign may be a line break.
    ['a title over two lines', '#\nDovrel\n'],
  ])('takes %s as an empty journal', (_name, text) => {
    expect(markdownToState(text)).toEqual(emptyState());
  });

  test.each([
    {
      name: 'keyword lines: normalised, once each, malformed ones dropped',
      document: lines(
        '# Dovrel',
        '## Keywords',
        '- /Idea',
        '  - idea  ',
        '- work-log',
        '-/idea',
        '- /a--b',
        '- 9lives',
        '- con',
        '* /star',
        'loose text',
        '',
      ),
      expected: { keywords: ['idea', 'work-log', 'con'] },
    },
    {
      name: 'headings that start nothing are lines of the current day',
      document: lines(
        '# Dovrel',
        '## Journal',
        '### 2024-05-02',
        '##Keywords',
        '## keywords',
        '## Notebooks',
        '## Keywords',
        '#### 2024-05-01',
        '### /idea',
        '### 2024-02-30',
        '### 2024-5-1',
      ),
      expected: {
        journals: {
          '2024-05-02': lines(
            '##Keywords',
            '## keywords',
            '## Notebooks',
            '## Keywords',
            '#### 2024-05-01',
            '### /idea',
            '### 2024-02-30',
            '### 2024-5-1',
            '',
          ),
        },
      },
    },
    {
      name: 'a keywords heading and a day heading inside a notebook are its lines',
      document: lines(
        '# Dovrel',
        '## Notebooks',
        '### /idea',
        '## Keywords',
        '### 2024-05-02',
        '- /work',
      ),
      expected: { notebooks: { idea: '## Keywords\n### 2024-05-02\n- /work\n' } },
    },
    {
      name: 'entries under a name that is no slug are dropped up to the next entry',
      document: lines(
        '# Dovrel',
        '## Notebooks',
        '### /Bad Name',
        'dropped',
        '## Keywords',
        '### /',
        'dropped too',
        '###   //Idea  ',
        'kept',
        '## Journal',
        'before any day',
        '### 2024-05-02',
        'day',
      ),
      expected: { notebooks: { idea: 'kept\n' }, journals: { '2024-05-02': 'day\n' } },
    },
    {
      name: 'a date heading inside a day starts a new day, the title line vanishes',
      document: lines(
        '# Dovrel',
        '## Journal',
        '### 2024-05-02',
        '',
        'a',
        '# Dovrel',
        'c',
        '###\t2024-01-01',
        'b',
        '',
      ),
      expected: { journals: { '2024-05-02': 'a\nc\n', '2024-01-01': 'b\n' } },
    },
    {
      name: 'empty notebooks are kept, blank days are not',
      document: lines(
        '# Dovrel',
        '## Notebooks',
        '### /idea',
        '',
        '### /work',
        '## Journal',
        '### 2024-05-02',
        '',
        ' \t',
        '',
        '### 2024-05-03',
        '',
      ),
      expected: { notebooks: { idea: '', work: '' } },
    },
    {
      name: 'one empty line is taken from each edge of a body, no more',
      document: lines(
        '# Dovrel',
        '## Journal',
        '### 2024-05-02',
        '',
        '',
        'x',
        '',
        '',
        '### 2024-05-03',
        '  x',
        '  ',
      ),
      expected: { journals: { '2024-05-02': '\nx\n', '2024-05-03': '  x\n  \n' } },
    },
    {
      name: 'the later of two entries of a day wins unless it is blank',
      document: lines(
        '# Dovrel',
        '## Journal',
        '### 2024-05-02',
        'first',
        '### 2024-05-03',
        'kept',
        '### 2024-05-02',
        'second',
        '### 2024-05-03',
        ' ',
      ),
      expected: { journals: { '2024-05-02': 'second\n', '2024-05-03': 'kept\n' } },
    },
    {
      name: 'a section heading out of order is an ordinary line',
      document: lines(
        '# Dovrel',
        '## Journal',
        '## Notebooks',
        '### /idea',
        'x',
        '## Keywords',
        '- /idea',
      ),
      expected: {},
    },
    {
      name: 'text before the first section is dropped',
      document: lines(
        'Exported by hand',
        '# Dovrel',
        'intro',
        '### 2024-05-02',
        'x',
        '### /idea',
        'y',
      ),
      expected: {},
    },
  ])('$name', ({ document, expected }) => {
    expect(markdownToState(document)).toEqual({
      ...emptyState(),
      ...expected,
      filed: [],
    });
  });

  test('a byte-order mark and carriage return line ends change nothing', () => {
    const document = lines(
      '# Dovrel',
      '',
      '## Keywords',
      '',
      '- /idea',
      '',
      '## Notebooks',
      '',
      '### /idea',
      '',
      '2024-05-02 — a\r',
      '',
      '## Journal',
      '',
      '### 2024-05-02',
      '',
      '/idea a\rb',
      '',
    );
    const windows = `\uFEFF${document.replaceAll('\n', '\r\n')}`;
    expect(markdownToState(windows)).toEqual(markdownToState(document));
    expect(markdownToState(document)?.journals).toEqual({ '2024-05-02': '/idea a\nb\n' });
  });

  test('rebuilds the filed clips of the days in document order', () => {
    const document = lines(
      '# Dovrel',
      '## Keywords',
      '- /idea',
      '- /work',
      '## Notebooks',
      '### /misc',
      '2024-05-01 — ignored',
      '## Journal',
      '### 2024-05-01',
      '/idea lamp',
      '/idea ',
      '/misc not a keyword',
      '### 2024-05-03',
      '/idea lamp',
      '/work a',
      '  b',
    );
    expect(markdownToState(document)?.filed).toEqual([
      '2024-05-01\nidea\nlamp',
      '2024-05-03\nidea\nlamp',
      '2024-05-03\nwork\na\nb',
    ]);
  });

  test('names shared with object members are ordinary names', () => {
    const state = markdownToState(
      lines(
        '# Dovrel',
        '## Keywords',
        '- constructor',
        '## Notebooks',
        '### /__proto__',
        'x',
        '### /constructor',
        'c',
        '### /toString',
        't',
      ),
    );
    expect(state?.keywords).toEqual(['constructor']);
    expect(state?.notebooks).toEqual({ constructor: 'c\n', tostring: 't\n' });
    expect(Object.getPrototypeOf(state?.notebooks)).toBe(Object.prototype);
  });
});

describe('export then import', () => {
  // A line that begins with a number sign could be a heading; the document format gives those
  // lines no escape, so they stay out of generated texts.
  const plainText = textArb.map((text) =>
    text
      .split('\n')
      .map((line) => (line.startsWith('#') ? ` ${line}` : line))
      .join('\n'),
  );
  const withFinalLineFeed = (text: string): string =>
    text === '' || text.endsWith('\n') ? text : `${text}\n`;
  const mapTexts = (map: Readonly<Record<string, string>>): Record<string, string> =>
    Object.fromEntries(Object.entries(map).map(([name, text]) => [name, withFinalLineFeed(text)]));

  test('keeps keywords, notebooks and days, and files every clip with text', () => {
    fc.assert(
      fc.property(folderStateArb(plainText), (state) => {
        const imported = markdownToState(journalToMarkdown(state));
        expect(imported).not.toBeNull();
        if (imported === null) return;
        expect(imported.keywords).toEqual(state.keywords);
        expect(imported.notebooks).toEqual(mapTexts(state.notebooks));
        expect(imported.journals).toEqual(mapTexts(state.journals));
        const newestFirst = Object.keys(imported.journals).sort().reverse();
        const filed = newestFirst.flatMap((date) =>
          findClips(imported.journals[date] ?? '', imported.keywords)
            .filter((clip) => !isBlank(clip.text))
            .map((clip) => makeFiledKey(date, clip.slug, clip.text)),
        );
        expect(imported.filed).toEqual(filed);
      }),
    );
  });
});
