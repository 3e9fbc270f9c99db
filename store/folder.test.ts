import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { emptyState, type JournalState } from '../model/state';
import { editedStatePairArb, folderStateArb, looseStateArb } from './arbitraries';
import {
  SIDECAR_NAME,
  diffFiles,
  filesToState,
  looksLikeJournalTree,
  normalizeNewlines,
  posixPath,
  samePath,
  stateToFiles,
  type FolderFiles,
} from './folder';
import { makeFiledKey, type FiledKey } from '../model/clips';

function journal(parts: Partial<JournalState>): JournalState {
  return { ...emptyState(), ...parts };
}

/** A file map as the host sends it: parsed from JSON, so any name is an own member. */
function hostFiles(entries: [string, string][]): FolderFiles {
  return JSON.parse(JSON.stringify(Object.fromEntries(entries))) as FolderFiles;
}

const sidecarOf = (state: JournalState): string => stateToFiles(state)[SIDECAR_NAME] ?? '';

describe('sidecar text', () => {
  test.each([
    {
      name: 'the empty journal',
      state: emptyState(),
      text: '{\n  "version": 2,\n  "keywords": [],\n  "filed": []\n}\n',
    },
    {
      name: 'two keywords and one filed clip',
      state: journal({
        keywords: ['idea', 'work-log'],
        filed: [makeFiledKey('2024-05-02', 'idea', 'buy a lamp')],
      }),
      text: [
        '{',
        '  "version": 2,',
        '  "keywords": [',
        '    "idea",',
        '    "work-log"',
        '  ],',
        '  "filed": [',
        '    "2024-05-02\\nidea\\nbuy a lamp"',
        '  ]',
        '}',
        '',
      ].join('\n'),
    },
    {
      name: 'keywords without filed clips',
      state: journal({ keywords: ['idea'] }),
      text: '{\n  "version": 2,\n  "keywords": [\n    "idea"\n  ],\n  "filed": []\n}\n',
    },
  ])('$name', ({ state, text }) => {
    expect(sidecarOf(state)).toBe(text);
  });

  // Each filed key is written between quotation marks; the table gives what stands between them.
  test.each([
    ['quotation mark and reverse solidus', 'say "hi" \\ bye', 'say \\"hi\\" \\\\ bye'],
    ['short escapes', '\b\f\n\r\t', '\\b\\f\\n\\r\\t'],
    [
      'other controls in lower-case hex',
      '\u0000\u000b\u001b\u001f',
      '\\u0000\\u000b\\u001b\\u001f',
    ],
    ['delete and separators as themselves', '\u007f\u2028\u2029', '\u007f\u2028\u2029'],
    ['non-ASCII and the solidus as themselves', 'é/ß/日本/😀', 'é/ß/日本/😀'],
    ['a lone surrogate as an escape', 'a\ud800b\udfffc', 'a\\ud800b\\udfffc'],
  ])('escaping: %s', (_name, key, written) => {
    expect(sidecarOf(journal({ filed: [key as FiledKey] }))).toContain(`\n    "${written}"\n`);
  });

  test('survives being stored as UTF-8 and read back, lone surrogates included', () => {
    fc.assert(
      fc.property(folderStateArb(), (state) => {
        const text = sidecarOf(state);
        const stored = Buffer.from(text, 'utf8').toString('utf8');
        expect(stored).toBe(text);
        expect(filesToState({ [SIDECAR_NAME]: stored }).state.filed).toEqual(state.filed);
      }),
    );
  });
});

describe('stateToFiles', () => {
  test.each([
    {
      name: 'a blank day and days under invalid keys have no file',
      state: journal({
        journals: { '2024-05-02': '  \n \n', hello: 'x', '2024-02-30': 'y', '2024-05-03': ' a ' },
      }),
      paths: ['dovrel.json', 'journals/2024-05-03.md'],
    },
    {
      name: 'an empty notebook is an empty file, a device name has none',
      state: journal({ notebooks: { idea: '', con: 'x', lpt1: 'y', 'work-log': ' \n' } }),
      paths: ['dovrel.json', 'notebooks/idea.md', 'notebooks/work-log.md'],
    },
    {
      name: 'sidecar first, then days and notebooks in member order',
      state: journal({
        journals: { '2024-05-03': 'b', '2024-05-01': 'a' },
        notebooks: { work: 'w', constructor: 'c' },
      }),
      paths: [
        'dovrel.json',
        'journals/2024-05-03.md',
        'journals/2024-05-01.md',
        'notebooks/work.md',
        'notebooks/constructor.md',
      ],
    },
  ])('$name', ({ state, paths }) => {
    expect(Object.keys(stateToFiles(state))).toEqual(paths);
  });

  test('texts are written unchanged', () => {
    const files = stateToFiles(
      journal({ journals: { '2024-05-02': '\n x \n\n' }, notebooks: { idea: ' ' } }),
    );
    expect(files['journals/2024-05-02.md']).toBe('\n x \n\n');
    expect(files['notebooks/idea.md']).toBe(' ');
  });

  test('a notebook name of a state given as a value is normalised', () => {
    const files = stateToFiles(journal({ notebooks: { ' /Idea ': 'a', 'my notes': 'b' } }));
    expect(Object.keys(files)).toEqual(['dovrel.json', 'notebooks/idea.md']);
  });
});

interface ReadCase {
  name: string;
  files: [string, string][];
  journals: Record<string, string>;
  notebooks: Record<string, string>;
}

describe('filesToState', () => {
  test.each<ReadCase>([
    {
      name: 'backslashes and carriage returns are normalised',
      files: [['journals\\2024-05-02.md', 'a\r\nb\rc\r\r\nd']],
      journals: { '2024-05-02': 'a\nb\nc\n\nd' },
      notebooks: {},
    },
    {
      name: 'paths outside the layout are ignored',
      files: [
        ['journals/2024-02-30.md', 'x'],
        ['journals/notes.md', 'x'],
        ['journals/2024/2024-05-02.md', 'x'],
        ['Journals/2024-05-02.md', 'x'],
        ['journals/2024-05-02.MD', 'x'],
        ['journals/2024-05-02.md.tmp', 'x'],
        ['notebooks/9lives.md', 'x'],
        ['notebooks/con.md', 'x'],
        ['notebooks/Com1.md', 'x'],
        ['notebooks/my notes.md', 'x'],
        ['sub/dovrel.json', '{}'],
        ['readme.md', 'x'],
      ],
      journals: {},
      notebooks: {},
    },
    {
      name: 'a blank day file is ignored, an empty notebook kept',
      files: [
        ['journals/2024-05-02.md', ' \r\n\t'],
        ['notebooks/idea.md', ''],
      ],
      journals: {},
      notebooks: { idea: '' },
    },
    {
      name: 'a notebook file name is read in lower case, the later of two names winning',
      files: [
        ['notebooks/Idea.md', 'first'],
        ['notebooks/idea.md', 'second'],
        ['notebooks/Work-Log.md', 'w'],
      ],
      journals: {},
      notebooks: { idea: 'second', 'work-log': 'w' },
    },
    {
      name: 'the later of two files of one name wins, whatever the separator',
      files: [
        ['notebooks/idea.md', 'a'],
        ['notebooks/Idea.md', 'b'],
        ['notebooks\\idea.md', 'c'],
      ],
      journals: {},
      notebooks: { idea: 'c' },
    },
    {
      name: 'names shared with object members are ordinary names',
      files: [
        ['__proto__', 'x'],
        ['notebooks/__proto__.md', 'x'],
        ['notebooks/constructor.md', 'c'],
        ['notebooks/toString.md', 't'],
        ['notebooks/hasOwnProperty.md', 'h'],
      ],
      journals: {},
      notebooks: { constructor: 'c', tostring: 't', hasownproperty: 'h' },
    },
  ])('$name', ({ files, journals, notebooks }) => {
    const read = filesToState(hostFiles(files));
    expect(read.state.journals).toEqual(journals);
    expect(read.state.notebooks).toEqual(notebooks);
    expect(Object.getPrototypeOf(read.state.notebooks)).toBe(Object.prototype);
    expect(Object.prototype).not.toHaveProperty('x');
  });

  const days: [string, string][] = [
    ['journals/2024-05-02.md', 'day'],
    ['notebooks/idea.md', 'entries'],
  ];
  test.each([
    ['missing', undefined, 'missing'],
    ['not JSON', '{"version": 2,', 'corrupt'],
    ['empty', '', 'corrupt'],
    ['null', 'null', 'corrupt'],
    ['an array', '[2]', 'corrupt'],
    ['a number', '2', 'corrupt'],
    ['a string', '"2"', 'corrupt'],
    ['true', 'true', 'corrupt'],
    ['an object without version', '{"keywords": ["idea"]}', 'corrupt'],
    ['version as text', '{"version": "2", "keywords": ["idea"]}', 'corrupt'],
    ['version 1', '{"version": 1, "keywords": ["idea"]}', 'corrupt'],
    ['version 3', '{"version": 3, "keywords": ["idea"]}', 'corrupt'],
    ['an inherited version', '{"__proto__": {"version": 2}}', 'corrupt'],
    ['version only', '{"version": 2}', 'ok'],
    ['version written 2.0', '{"version": 2.0}', 'ok'],
    ['members of the wrong type', '{"version": 2, "keywords": 7, "filed": {"a": "b"}}', 'ok'],
  ])('a sidecar that is %s: %s', (_name, sidecar, status) => {
    const entries = sidecar === undefined ? days : [...days, [SIDECAR_NAME, sidecar]];
    const read = filesToState(hostFiles(entries as [string, string][]));
    expect(read.sidecar).toBe(status);
    expect(read.state.keywords).toEqual([]);
    expect(read.state.filed).toEqual([]);
    expect(read.state.journals).toEqual({ '2024-05-02': 'day' });
    expect(read.state.notebooks).toEqual({ idea: 'entries' });
  });

  test.each([
    ['as written', (text: string) => text],
    ['with carriage returns', (text: string) => text.replaceAll('\n', '\r\n')],
    ['after a byte-order mark', (text: string) => `\uFEFF${text}`],
  ])('reads keywords and filed keys of a sidecar %s', (_name, store) => {
    const state = journal({
      keywords: ['idea', 'con'],
      filed: [makeFiledKey('2024-05-02', 'idea', 'a\r\nb'), 'k' as FiledKey],
    });
    const read = filesToState({ [SIDECAR_NAME]: store(sidecarOf(state)) });
    expect(read).toEqual({ sidecar: 'ok', state });
  });

  test('keywords and filed keys follow the rules of a stored journal', () => {
    const sidecar =
      '{"version":2,"keywords":[" /Idea ","idea","bad name",7,"Con"],"filed":["a","a",1]}';
    const read = filesToState({ [SIDECAR_NAME]: sidecar });
    expect(read.state.keywords).toEqual(['idea', 'con']);
    expect(read.state.filed).toEqual(['a', 'a']);
  });

  test('only the sidecar at the top, in its own letter case, is the sidecar', () => {
    const sidecar = '{"version": 2, "keywords": ["idea"]}';
    expect(filesToState({ 'Dovrel.json': sidecar }).sidecar).toBe('missing');
    expect(filesToState({ 'journals/dovrel.json': sidecar }).sidecar).toBe('missing');
  });

  test('gives back every state it wrote', () => {
    fc.assert(
      fc.property(folderStateArb(), (state) => {
        expect(filesToState(stateToFiles(state))).toEqual({ sidecar: 'ok', state });
      }),
    );
  });

  test('reads the files the same with backslashes and carriage return line ends', () => {
    fc.assert(
      fc.property(folderStateArb(), (state) => {
        const windows = Object.entries(stateToFiles(state)).map(
          ([path, text]): [string, string] => [
            path.replaceAll('/', '\\'),
            text.replaceAll('\n', '\r\n'),
          ],
        );
        expect(filesToState(hostFiles(windows))).toEqual({ sidecar: 'ok', state });
      }),
    );
  });
});

describe('looksLikeJournalTree', () => {
  test.each([
    [[], false],
    [['dovrel.json'], true],
    [['journals\\2024-05-02.md'], true],
    [['notebooks/Idea.md'], true],
    [['notes.txt', 'notebooks/work-log.md'], true],
    [['DOVREL.json', 'sub/dovrel.json', 'journals/2024-02-30.md', 'journals/notes.md'], false],
    [['journals/2024/2024-05-02.md', 'Journals/2024-05-02.md', 'notebooks/9lives.md'], false],
    [['notebooks/con.md', 'notebooks/a--b.md', 'notebooks/idea.txt', 'journals/'], false],
  ])('%j gives %s', (paths, expected) => {
    expect(looksLikeJournalTree(paths)).toBe(expected);
  });
});

describe('paths and line breaks', () => {
  test.each([
    ['D:\\Data\\Journal\\', 'd:/data/journal', true],
    ['/home/me/Journal', '/home/me/journal///', true],
    ['D:/a/./b', 'D:/a/b', false],
    ['D:/a/../b', 'D:/b', false],
    ['/Straße', '/STRASSE', false],
    ['/ÉTÉ', '/été', true],
  ])('samePath(%j, %j) is %s', (a, b, same) => {
    expect(samePath(a, b)).toBe(same);
    expect(samePath(b, a)).toBe(same);
  });

  test.each([
    ['a\r\nb', 'a\nb'],
    ['a\rb', 'a\nb'],
    ['a\r\r\nb', 'a\n\nb'],
    ['a\n\rb', 'a\n\nb'],
    ['\r\n\r\n', '\n\n'],
    ['no breaks', 'no breaks'],
  ])('normalizeNewlines(%j) is %j', (text, expected) => {
    expect(normalizeNewlines(text)).toBe(expected);
  });

  test('posixPath replaces backslashes only', () => {
    expect(posixPath('C:\\a\\b/c\\\\d.md')).toBe('C:/a/b/c//d.md');
  });
});

describe('diffFiles', () => {
  const base = journal({
    keywords: ['idea'],
    journals: { '2024-05-01': 'one', '2024-05-02': 'two' },
    notebooks: { idea: 'entries', work: '' },
    filed: [makeFiledKey('2024-05-01', 'idea', 'x')],
  });

  test.each([
    { name: 'equal states', next: base, options: {}, writes: [], removes: [] },
    {
      name: 'equal states, sidecar forced',
      next: base,
      options: { alwaysSidecar: true },
      writes: ['dovrel.json'],
      removes: [],
    },
    {
      name: 'one changed day',
      next: { ...base, journals: { ...base.journals, '2024-05-02': 'two!' } },
      options: {},
      writes: ['journals/2024-05-02.md'],
      removes: [],
    },
    {
      name: 'a day become blank is removed, not written',
      next: { ...base, journals: { ...base.journals, '2024-05-02': ' \n' } },
      options: {},
      writes: [],
      removes: ['journals/2024-05-02.md'],
    },
    {
      name: 'new files in the next order, removals in the previous order',
      next: journal({
        keywords: ['idea', 'work'],
        journals: { '2024-05-03': 'three', '2024-05-01': 'one' },
        notebooks: { work: 'w', new: '' },
        filed: base.filed,
      }),
      options: { alwaysSidecar: true },
      writes: ['dovrel.json', 'journals/2024-05-03.md', 'notebooks/work.md', 'notebooks/new.md'],
      removes: ['journals/2024-05-02.md', 'notebooks/idea.md'],
    },
    {
      name: 'a new filed key changes only the sidecar',
      next: { ...base, filed: [...base.filed, makeFiledKey('2024-05-02', 'idea', 'y')] },
      options: {},
      writes: ['dovrel.json'],
      removes: [],
    },
    {
      name: 'everything gone',
      next: emptyState(),
      options: {},
      writes: ['dovrel.json'],
      removes: [
        'journals/2024-05-01.md',
        'journals/2024-05-02.md',
        'notebooks/idea.md',
        'notebooks/work.md',
      ],
    },
  ])('$name', ({ next, options, writes, removes }) => {
    const diff = diffFiles(base, next, options);
    expect(Object.keys(diff.writes)).toEqual(writes);
    expect(diff.removes).toEqual(removes);
    const nextFiles = stateToFiles(next);
    for (const path of writes) expect(diff.writes[path]).toBe(nextFiles[path]);
  });

  /** The diff by its definition: the two states' file maps compared path by path. */
  function diffOfFileMaps(previous: JournalState, next: JournalState, alwaysSidecar: boolean) {
    const before = stateToFiles(previous);
    const after = stateToFiles(next);
    return {
      writes: Object.entries(after).filter(
        ([path, text]) => before[path] !== text || (alwaysSidecar && path === SIDECAR_NAME),
      ),
      removes: Object.keys(before).filter((path) => !Object.hasOwn(after, path)),
    };
  }

  test.each([
    ['edited states sharing their unchanged members', editedStatePairArb],
    ['unrelated states', fc.tuple(looseStateArb, looseStateArb)],
  ])('compares the file maps of %s, order included', (_name, pairs) => {
    fc.assert(
      fc.property(pairs, fc.boolean(), ([before, after], always) => {
        const diff = diffFiles(before, after, { alwaysSidecar: always });
        const expected = diffOfFileMaps(before, after, always);
        expect(Object.entries(diff.writes)).toEqual(expected.writes);
        expect(diff.removes).toEqual(expected.removes);
      }),
    );
  });

  test('the writes and removals turn the previous folder into the next', () => {
    fc.assert(
      fc.property(folderStateArb(), folderStateArb(), fc.boolean(), (before, after, always) => {
        const diff = diffFiles(before, after, { alwaysSidecar: always });
        const folder = new Map(Object.entries(stateToFiles(before)));
        for (const [path, text] of Object.entries(diff.writes)) folder.set(path, text);
        for (const path of diff.removes) folder.delete(path);
        expect(Object.fromEntries(folder)).toEqual(stateToFiles(after));
        expect(diff.removes).not.toContain(SIDECAR_NAME);
      }),
    );
  });
});
