/**
 * Fuzzing of the Markdown import with hostile documents: lines that are almost headings, headings
 * in the wrong section or order, keyword lines of every shape, carriage returns, byte-order marks,
 * line separators, lone surrogates, very long lines and very many entries. The import never
 * throws, gives a normalised state, and a journal it gave comes back the same through export and
 * import.
 */
import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  FUZZ_TIMEOUT,
  fuzzRuns,
  hostileTextArb,
  longTextArb,
  whyNotNormal,
} from '../model/testing/hostile';
import type { JournalState } from '../model/state';
import { journalToMarkdown, markdownToState } from './markdown';

/** One line of a document: a heading or keyword line (well-formed or nearly), or any text. */
const lineArb: fc.Arbitrary<string> = fc.oneof(
  {
    weight: 3,
    arbitrary: fc.constantFrom(
      '# Dovrel',
      '#  Dovrel  \u3000',
      '# dovrel',
      '\ufeff# Dovrel',
      '## Keywords',
      '## keywords',
      '##Keywords',
      '## Notebooks',
      '## Journal',
      '#### Journal',
      '### /Idea',
      '### / idea',
      '### /Bad Name',
      '### /__proto__',
      '### /constructor',
      '### 2024-05-02',
      '###\t2024-05-03 ',
      '### 2024-02-30',
      '### 2024-05-02\u2028',
      '- /Idea',
      '  -   idea  ',
      '-/idea',
      '- /a--b',
      '- /con',
      '/idea buy a lamp',
      '  and a bulb',
      '',
      ' ',
      '\r',
    ),
  },
  { weight: 2, arbitrary: hostileTextArb },
  { weight: 1, arbitrary: longTextArb },
);

/** A document: lines joined by line feeds or by carriage return pairs, title or not. */
const documentArb: fc.Arbitrary<string> = fc
  .tuple(fc.array(lineArb, { maxLength: 40 }), fc.constantFrom('\n', '\r\n', '\r'), fc.boolean())
  .map(([lines, lineBreak, titled]) => (titled ? ['# Dovrel', ...lines] : lines).join(lineBreak));

/** The state with days and notebooks in character order and the filed keys sorted. */
function inOrder(state: JournalState): unknown {
  const sorted = (map: Readonly<Record<string, string>>): [string, string][] =>
    Object.entries(map).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return {
    journals: sorted(state.journals),
    keywords: state.keywords,
    notebooks: sorted(state.notebooks),
    filed: [...state.filed].sort(),
  };
}

describe('markdownToState with hostile documents', () => {
  test(
    'any document gives null or a normalised state that export and import give back',
    () => {
      fc.assert(
        fc.property(documentArb, (document) => {
          const state = markdownToState(document);
          if (state === null) return;
          expect(whyNotNormal(state)).toBeNull();
          // Export lists days newest first, and the filed keys follow the days' order.
          const again = markdownToState(journalToMarkdown(state));
          expect(again).not.toBeNull();
          expect(inOrder(again as JournalState)).toEqual(inOrder(state));
        }),
        { numRuns: fuzzRuns(300) },
      );
    },
    FUZZ_TIMEOUT,
  );

  test(
    'a document with a title line is never refused',
    () => {
      fc.assert(
        fc.property(documentArb, (document) => {
          expect(markdownToState(`# Dovrel\n${document}`)).not.toBeNull();
        }),
        { numRuns: fuzzRuns(100) },
      );
    },
    FUZZ_TIMEOUT,
  );
});

describe('markdownToState with large documents', () => {
  const many = (count: number, line: (i: number) => string): string[] =>
    Array.from({ length: count }, (_, i) => line(i));
  const day = (i: number): string =>
    new Date(Date.UTC(1000, 0, 1) + i * 86_400_000).toISOString().slice(0, 10);

  test.each([
    [
      'a hundred thousand keywords',
      ['## Keywords', ...many(100_000, (i) => `- /k${i.toString(36)}`)],
      { keywords: 100_000 },
    ],
    [
      'twenty thousand days with a clip each',
      [
        '## Keywords',
        '- /idea',
        '## Journal',
        ...many(20_000, (i) => `### ${day(i)}\n/idea ${i}\n`),
      ],
      { keywords: 1, days: 20_000, filed: 20_000 },
    ],
    [
      'twenty thousand notebooks',
      ['## Notebooks', ...many(20_000, (i) => `### /n${i.toString(36)}\n\nx\n`)],
      { notebooks: 20_000 },
    ],
    [
      'heading-like lines of a hundred thousand blanks that end in a line separator',
      [
        '## Journal',
        '### 2024-05-02',
        ...many(20, (i) => `${'#'.repeat(i % 4)}${' '.repeat(100_000)}x\u2028`),
      ],
      { days: 1 },
    ],
    [
      'a keyword line of a hundred thousand blanks and hyphens',
      ['## Keywords', `- /a${'-'.repeat(100_000)}`, ` ${'- '.repeat(100_000)}`],
      {},
    ],
  ] as [
    string,
    string[],
    { keywords?: number; days?: number; notebooks?: number; filed?: number },
  ][])(
    '%s are read in one pass',
    (_name, lines, counts) => {
      const state = markdownToState(['# Dovrel', '', ...lines].join('\n'));
      expect(state).not.toBeNull();
      const read = state as JournalState;
      expect(read.keywords).toHaveLength(counts.keywords ?? 0);
      expect(Object.keys(read.journals)).toHaveLength(counts.days ?? 0);
      expect(Object.keys(read.notebooks)).toHaveLength(counts.notebooks ?? 0);
      expect(read.filed).toHaveLength(counts.filed ?? 0);
      expect(whyNotNormal(read)).toBeNull();
    },
    20_000,
  );
});
