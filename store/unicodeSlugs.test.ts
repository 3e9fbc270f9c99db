import { describe, expect, test } from 'vitest';
import { closedClips, makeFiledKey } from '../model/clips';
import { addKeyword } from '../model/keywords';
import { applyJournalWithFiling } from '../model/filing';
import { emptyState, type JournalState } from '../model/state';
import { filesToState, stateToFiles, type FolderFiles } from './folder';
import { journalToMarkdown, markdownToState } from './markdown';

// Keywords in several scripts, one of them typed in a decomposed form.
const NAMES = ['идея', 'Idée', 'ide\u0301e-2', '日記', 'विचार', 'מחשבה', 'work-日誌', 'ﬁx'];
const DAY = '2026-03-14';

/** A journal whose days hold one clip of each keyword, all of them filed. */
function filedJournal(): JournalState {
  let state = emptyState();
  for (const name of NAMES) state = addKeyword(state, name);
  const text = state.keywords.map((slug, i) => `/${slug} thought ${i}\n`).join('') + '\n';
  return applyJournalWithFiling(state, DAY, '', text);
}

describe('keywords in other scripts', () => {
  test('are stored lower-cased and composed, and file their clips', () => {
    const state = filedJournal();
    expect(state.keywords).toEqual([
      'идея',
      'idée',
      'idée-2',
      '日記',
      'विचार',
      'מחשבה',
      'work-日誌',
      'ﬁx',
    ]);
    expect(Object.keys(state.notebooks).sort()).toEqual([...state.keywords].sort());
    expect(state.filed).toHaveLength(NAMES.length);
    expect(state.filed[0]).toBe(makeFiledKey(DAY, 'идея', 'thought 0'));
  });

  test('go through the folder and back unchanged, under file names of their own letters', () => {
    const state = filedJournal();
    const files = stateToFiles(state);
    expect(Object.keys(files)).toContain('notebooks/日記.md');
    expect(Object.keys(files)).toContain('notebooks/idée.md');
    expect(filesToState(files)).toEqual({ sidecar: 'ok', state });
  });

  test('go through an export and back unchanged', () => {
    const state = filedJournal();
    const back = markdownToState(journalToMarkdown(state));
    expect(back).toEqual(state);
  });

  test.each([
    ['a decomposed file name alone', [['notebooks/ide\u0301e.md', 'synced']], 'synced'],
    ['an upper-case file name alone', [['notebooks/IDÉE.md', 'copied']], 'copied'],
    [
      'both spellings, the decomposed one listed last',
      [
        ['notebooks/idée.md', 'written here'],
        ['notebooks/ide\u0301e.md', 'older'],
      ],
      'written here',
    ],
    [
      'both spellings, the composed one listed last',
      [
        ['notebooks/ide\u0301e.md', 'older'],
        ['notebooks/idée.md', 'written here'],
      ],
      'written here',
    ],
  ])('a notebook file read back: %s', (_, entries, text) => {
    const files: FolderFiles = Object.fromEntries(entries as [string, string][]);
    expect(filesToState(files).state.notebooks).toEqual({ idée: text });
  });

  test('a sidecar keyword in decomposed form reads as the composed keyword', () => {
    const sidecar = JSON.stringify({ version: 2, keywords: ['Ide\u0301e'], filed: [] });
    const loaded = filesToState({ 'dovrel.json': sidecar, [`journals/${DAY}.md`]: '/idée a\n' });
    expect(loaded.state.keywords).toEqual(['idée']);
    expect(closedClips(loaded.state.journals[DAY] ?? '', loaded.state.keywords)).toHaveLength(1);
  });
});

describe('an ASCII journal', () => {
  // The folder exactly as earlier versions wrote it.
  const FOLDER: FolderFiles = {
    'dovrel.json':
      '{\n  "version": 2,\n  "keywords": [\n    "idea",\n    "work-log"\n  ],\n' +
      '  "filed": [\n    "2024-05-02\\nidea\\nbuy a lamp",\n    "2024-05-03\\nwork-log\\nfix\\nthe door"\n  ]\n}\n',
    'journals/2024-05-02.md': '/idea buy a lamp\n\nA quiet day.\n',
    'journals/2024-05-03.md': '/Work-Log fix\n  the door\n\n',
    'notebooks/idea.md': '2024-05-02 — buy a lamp\n',
    'notebooks/work-log.md': '2024-05-03 — fix\nthe door\n',
  };
  // Each text is followed by the line feed that ends it and one empty line.
  const DOCUMENT =
    '# Dovrel\n\n## Keywords\n\n- /idea\n- /work-log\n\n## Notebooks\n\n' +
    '### /idea\n\n2024-05-02 — buy a lamp\n\n\n' +
    '### /work-log\n\n2024-05-03 — fix\nthe door\n\n\n' +
    '## Journal\n\n### 2024-05-03\n\n/Work-Log fix\n  the door\n\n\n\n' +
    '### 2024-05-02\n\n/idea buy a lamp\n\nA quiet day.\n\n';

  test('is written back byte for byte and exports as before', () => {
    const loaded = filesToState(FOLDER);
    expect(loaded.sidecar).toBe('ok');
    expect(stateToFiles(loaded.state)).toEqual(FOLDER);
    expect(Object.keys(stateToFiles(loaded.state))).toEqual(Object.keys(FOLDER));
    expect(journalToMarkdown(loaded.state)).toBe(DOCUMENT);
    // The import rebuilds the filed clips in the document's order, newest day first.
    const imported = markdownToState(DOCUMENT);
    expect(imported).toEqual({ ...loaded.state, filed: [...loaded.state.filed].reverse() });
  });
});
