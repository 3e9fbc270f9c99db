/**
 * Fuzzing of the folder reader with hostile file maps, as a damaged or foreign folder can give
 * them: paths that climb out, use the wrong case or separator, or name a prototype member; texts
 * with every kind of line break, lone surrogates and NUL; sidecars that are damaged JSON; and
 * folders of very many files. The reader never throws, its state is normalised, and the files
 * it would write back stay inside the layout and read back as the same state.
 */
import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  FUZZ_TIMEOUT,
  fuzzRuns,
  hostileTextArb,
  jsonTextArb,
  longTextArb,
  PROTOTYPE_NAMES,
  storedJournalTextArb,
  whyNotNormal,
} from '../model/testing/hostile';
import { isValidSlug, normalizeSlug } from '../model/slug';
import { filesToState, stateToFiles, type FolderFiles } from './folder';

// Every path a state's files may have: the sidecar, a day or a notebook, directly in its folder.
const LAYOUT_PATH = /^(?:dovrel\.json|journals\/\d{4}-\d{2}-\d{2}\.md|notebooks\/(.+)\.md)$/;

/** Whether a path is one of the layout's: the sidecar, a day, or a notebook named by a stored slug. */
function inLayout(path: string): boolean {
  const match = LAYOUT_PATH.exec(path);
  if (match === null) return false;
  const slug = match[1];
  return slug === undefined || (isValidSlug(slug) && normalizeSlug(slug) === slug);
}

/** A relative path as a damaged or foreign folder may list it. */
const pathArb: fc.Arbitrary<string> = fc
  .tuple(
    fc.constantFrom(
      'journals/',
      'journals\\',
      'notebooks/',
      'notebooks\\',
      'Journals/',
      'NOTEBOOKS/',
      '',
      '/',
      '../',
      '../journals/',
      'journals/../',
      'journals//',
      'journals/2024/',
      'C:\\journals\\',
    ),
    fc.oneof(
      fc.constantFrom('2024-05-02', '2024-02-30', '0999-12-31', 'Idea', 'idea', 'con', 'COM1'),
      fc.constantFrom('dovrel', 'a--b', '9lives', 'my notes', '.', '..', ...PROTOTYPE_NAMES),
      hostileTextArb,
    ),
    fc.constantFrom('.md', '.MD', '.json', '', '.md.tmp', '.ql-bak', '.md/x.md', '.md\u0000'),
  )
  .map(([folder, name, ending]) => folder + name + ending);

/** A file's text: hostile, long, or (for the sidecar) JSON that may be damaged. */
const fileTextArb: fc.Arbitrary<string> = fc.oneof(
  { weight: 3, arbitrary: hostileTextArb },
  { weight: 1, arbitrary: longTextArb },
  { weight: 2, arbitrary: storedJournalTextArb },
  { weight: 1, arbitrary: jsonTextArb.map((json) => `\ufeff${json}`) },
);

/**
 * A file map with own members only, as the host's answer gives it: `__proto__` is a member like
 * any other, and the sidecar may be present several times under different spellings.
 */
const folderFilesArb: fc.Arbitrary<FolderFiles> = fc
  .array(
    fc.tuple(
      fc.oneof(
        { weight: 4, arbitrary: pathArb },
        { weight: 1, arbitrary: fc.constant('dovrel.json') },
      ),
      fileTextArb,
    ),
    { maxLength: 12 },
  )
  .map((entries) => Object.fromEntries(entries));

/** What must hold of every folder read: see the module's comment. */
function checkRead(files: FolderFiles): void {
  const read = filesToState(files);
  expect(['ok', 'missing', 'corrupt']).toContain(read.sidecar);
  expect(whyNotNormal(read.state)).toBeNull();
  const written = stateToFiles(read.state);
  for (const path of Object.keys(written)) expect(inLayout(path), path).toBe(true);
  const again = filesToState(written);
  expect(again.sidecar).toBe('ok');
  expect(again.state).toEqual(read.state);
}

describe('filesToState with hostile folders', () => {
  test(
    'any file map gives a normalised state whose files stay in the layout and read back the same',
    () => {
      fc.assert(fc.property(folderFilesArb, checkRead), { numRuns: fuzzRuns(300) });
    },
    FUZZ_TIMEOUT,
  );

  test('a map with an own __proto__ member reads like any other map', () => {
    const files: FolderFiles = JSON.parse(
      '{"__proto__":"x","journals/__proto__.md":"x","notebooks/__proto__.md":"y",' +
        '"notebooks/constructor.md":"z","journals/2024-05-02.md":"a\\r\\nb","dovrel.json":' +
        '"{\\"version\\":2,\\"__proto__\\":{\\"keywords\\":[\\"idea\\"]},\\"keywords\\":[\\"__proto__\\",\\"Idea\\"]}"}',
    ) as FolderFiles;
    const read = filesToState(files);
    expect(read.sidecar).toBe('ok');
    expect(read.state.journals).toEqual({ '2024-05-02': 'a\nb' });
    expect(read.state.notebooks).toEqual({ constructor: 'z' });
    expect(read.state.keywords).toEqual(['idea']);
    checkRead(files);
  });
});

describe('filesToState with large folders', () => {
  const days = (count: number): [string, string][] =>
    Array.from({ length: count }, (_, i) => {
      const day = new Date(Date.UTC(1000, 0, 1) + i * 86_400_000).toISOString().slice(0, 10);
      return [`journals/${day}.md`, `day ${i}\r\n`];
    });
  const notebooks = (count: number): [string, string][] =>
    Array.from({ length: count }, (_, i) => [`notebooks/nb${i.toString(36)}.md`, '']);
  const sidecar = (keywords: number): [string, string] => [
    'dovrel.json',
    JSON.stringify({
      version: 2,
      keywords: Array.from({ length: keywords }, (_, i) => `K${i.toString(36)}`),
      filed: Array.from({ length: keywords }, (_, i) => `2024-05-02\nidea\n${i}`),
    }),
  ];

  test.each([
    ['twenty thousand days', [...days(20_000), sidecar(0)], 20_000, 0, 0],
    ['twenty thousand notebooks', [...notebooks(20_000), sidecar(0)], 0, 20_000, 0],
    ['a sidecar of a hundred thousand keywords', [sidecar(100_000)], 0, 0, 100_000],
    [
      'one day of a million characters',
      [['journals/2024-05-02.md', 'a\r'.repeat(500_000)]],
      1,
      0,
      0,
    ],
  ] as [string, [string, string][], number, number, number][])(
    '%s are read in one pass',
    (_name, entries, dayCount, notebookCount, keywordCount) => {
      const read = filesToState(Object.fromEntries(entries));
      expect(Object.keys(read.state.journals)).toHaveLength(dayCount);
      expect(Object.keys(read.state.notebooks)).toHaveLength(notebookCount);
      expect(read.state.keywords).toHaveLength(keywordCount);
      expect(whyNotNormal(read.state)).toBeNull();
    },
    20_000,
  );
});
