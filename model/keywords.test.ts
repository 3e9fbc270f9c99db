import { describe, expect, test } from 'vitest';
import { findClips, makeFiledKey, type FiledKey } from './clips';
import { applyAllOpenClipFiling, applyJournalWithFiling, applyOpenClipFiling } from './filing';
import {
  addKeyword,
  deleteNotebook,
  moveNotebook,
  removeKeyword,
  renameFiledKeys,
  renameKeyword,
  renameTokens,
} from './keywords';
import { emptyState, type JournalState } from './state';
import { memberText } from './textMap';

const DAY = '2025-03-14';

function journal(fields: Partial<JournalState> = {}): JournalState {
  return { ...emptyState(), keywords: ['idea', 'work'], ...fields };
}

describe('addKeyword', () => {
  test.each([
    ['Notes', ['idea', 'work', 'notes']],
    ['  /Work-Log ', ['idea', 'work', 'work-log']],
  ])('%j is appended', (name, keywords) => {
    const state = journal();
    const next = addKeyword(state, name);
    expect(next.keywords).toEqual(keywords);
    expect({ ...next, keywords: state.keywords }).toEqual(state);
  });

  test.each([
    ['/Idea', 'already a keyword'],
    ['Aux', 'reserved'],
    ['COM3', 'reserved'],
    ['my notes', 'not a slug'],
    ['', 'empty'],
    ['/ idea', 'a blank after the slash'],
    ['a'.repeat(49), 'too long'],
  ])('%j is refused (%s)', (name) => {
    const state = journal();
    expect(addKeyword(state, name)).toBe(state);
  });
});

describe('renameKeyword', () => {
  test.each([
    ['idea', 'IDEA', 'the same slug'],
    ['idea', 'work', 'a keyword'],
    ['idea', 'nul', 'reserved'],
    ['misc', 'other', 'not a keyword'],
    ['idea', 'my ideas', 'not a slug'],
  ])('from %j to %j is refused (%s)', (from, to) => {
    const state = journal({ journals: { [DAY]: '/idea a' } });
    expect(renameKeyword(state, from, to)).toBe(state);
  });

  test('carries the new name through keywords, notebook, tokens and keys', () => {
    const state = journal({
      journals: {
        [DAY]: '/Idea buy a lamp\n  /idea more\nsee /idea\n/idea-x y\n/idea',
        '2025-03-15': 'no clips here',
      },
      notebooks: { idea: 'entries', work: 'w' },
      filed: [
        makeFiledKey(DAY, 'idea', 'buy a lamp'),
        makeFiledKey(DAY, 'ideas-old', 'x'),
        makeFiledKey(DAY, 'work', 'y'),
      ],
    });
    const next = renameKeyword(state, '/IDEA', ' Ideas ');
    expect(next).toEqual({
      version: 2,
      journals: {
        [DAY]: '/ideas buy a lamp\n  /ideas more\nsee /idea\n/idea-x y\n/idea',
        '2025-03-15': 'no clips here',
      },
      keywords: ['ideas', 'work'],
      notebooks: { ideas: 'entries', work: 'w' },
      filed: [
        makeFiledKey(DAY, 'ideas', 'buy a lamp'),
        makeFiledKey(DAY, 'ideas-old', 'x'),
        makeFiledKey(DAY, 'work', 'y'),
      ],
    });
    // The renamed clip keeps its text, so its key still marks it as filed.
    const clip = findClips(next.journals[DAY] ?? '', next.keywords)[0];
    expect(clip && makeFiledKey(DAY, clip.slug, clip.text)).toBe(next.filed[0]);
  });

  test('a keyword without a notebook keeps the notebooks as they are', () => {
    const state = journal({ notebooks: { work: 'w' } });
    expect(renameKeyword(state, 'idea', 'ideas').notebooks).toBe(state.notebooks);
  });

  test('an indented token of the new name becomes a clip of its own', () => {
    const state = journal({ journals: { [DAY]: '/work a\n  /archive b' } });
    const clipsOf = (s: JournalState) =>
      findClips(s.journals[DAY] ?? '', s.keywords).map((c) => [c.slug, c.text]);
    expect(clipsOf(state)).toEqual([['work', 'a\n/archive b']]);
    expect(clipsOf(renameKeyword(state, 'idea', 'archive'))).toEqual([
      ['work', 'a'],
      ['archive', 'b'],
    ]);
  });
});

describe('moveNotebook', () => {
  test.each([
    ['a target without a final line feed', { archive: 'a', idea: 'b' }, { archive: 'a\nb' }],
    ['a target ending in a line feed', { archive: 'a\n', idea: 'b' }, { archive: 'a\nb' }],
    ['an empty target', { archive: '', idea: 'b' }, { archive: 'b' }],
    ['an empty moved notebook', { archive: 'a', idea: '' }, { archive: 'a' }],
    ['no target', { idea: 'b', work: 'w' }, { archive: 'b', work: 'w' }],
  ])('onto %s', (_, notebooks, moved) => {
    expect(moveNotebook(notebooks, 'idea', 'archive')).toEqual(moved);
  });

  test('no notebook of the old slug leaves the notebooks as they are', () => {
    const notebooks = { work: 'w' };
    expect(moveNotebook(notebooks, 'idea', 'archive')).toBe(notebooks);
  });

  test('notebooks named like object members move like any other', () => {
    const moved = moveNotebook({ constructor: 'c', tostring: 't' }, 'tostring', 'constructor');
    expect(moved).toEqual({ constructor: 'c\nt' });
    expect(Object.getPrototypeOf(moved)).toBe(Object.prototype);
  });
});

describe('renameTokens', () => {
  test.each([
    ['/Idea buy a lamp', '/ideas buy a lamp'],
    ['x\n\t  /idea more\n', 'x\n\t  /ideas more\n'],
    ['/idea a\n/IDEA\n/idea', '/ideas a\n/ideas\n/idea'],
    ['see /idea x', 'see /idea x'],
    ['/idea-x y', '/idea-x y'],
    ['/idea- y', '/idea- y'],
    ['/idea', '/idea'],
    ['/idea/x', '/ideas/x'],
  ])('%j becomes %j', (text, renamed) => {
    expect(renameTokens(text, 'idea', 'ideas')).toBe(renamed);
  });

  // One space per character stands for the editor's measured alignment here.
  test.each([
    ['a continuation line under the content', '/work buy\n      milk', '/job buy\n     milk'],
    [
      'every continuation line',
      '/work a\n      b\n      c\nafter',
      '/job a\n     b\n     c\nafter',
    ],
    ['under an indented clip', '  /work a\n        b', '  /job a\n       b'],
    ['a line indented by the writer stays', '/work a\n  b\n      c', '/job a\n  b\n     c'],
    ['a line deeper than the alignment stays', '/work a\n        b', '/job a\n        b'],
    ['a line after the clip stays', '/work a\n\n      b', '/job a\n\n      b'],
    ["another keyword's clip stays", '/idea a\n      b', '/idea a\n      b'],
  ])('renaming lines up %s again', (_, text, renamed) => {
    expect(renameTokens(text, 'work', 'job')).toBe(renamed);
  });

  test.each([
    ['idea', 'IDEA'],
    ['idea', 'my ideas'],
    ['9a', 'ideas'],
  ])('names %j and %j leave the text as it is', (from, to) => {
    const text = '/idea a';
    expect(renameTokens(text, from, to)).toBe(text);
  });
});

describe('renameFiledKeys', () => {
  test('rewrites only the slug line of keys of the old slug', () => {
    const filed = [
      makeFiledKey(DAY, 'idea', 'buy a lamp'),
      makeFiledKey(DAY, 'ideas-old', 'idea'),
      makeFiledKey(DAY, 'work', 'x'),
      makeFiledKey(DAY, 'idea', 'a\nidea\nb'),
      `${DAY}\nidea` as FiledKey,
      'idea' as FiledKey,
    ];
    expect(renameFiledKeys(filed, 'idea', 'ideas')).toEqual([
      makeFiledKey(DAY, 'ideas', 'buy a lamp'),
      makeFiledKey(DAY, 'ideas-old', 'idea'),
      makeFiledKey(DAY, 'work', 'x'),
      makeFiledKey(DAY, 'ideas', 'a\nidea\nb'),
      `${DAY}\nidea`,
      'idea',
    ]);
  });

  test.each([
    ['the slugs are equal', 'idea', 'idea'],
    ['no key names the old slug', 'misc', 'other'],
  ])('gives the same list when %s', (_, from, to) => {
    const filed = [makeFiledKey(DAY, 'idea', 'a')];
    expect(renameFiledKeys(filed, from, to)).toBe(filed);
  });
});

describe('removing a keyword and adding it again', () => {
  const DAY_ONE = '2025-03-14';
  const DAY_TWO = '2025-03-15';
  function withFiledIdeas(): JournalState {
    let state = addKeyword(addKeyword(emptyState(), 'idea'), 'work');
    state = applyJournalWithFiling(state, DAY_ONE, '', '/idea buy a lamp\n/work fix door\n\n');
    return applyJournalWithFiling(state, DAY_TWO, '', '/idea paint the wall\n\n');
  }

  test('leaves every day, notebook and filed key as it was', () => {
    const before = withFiledIdeas();
    const removed = removeKeyword(before, '/Idea');
    expect(removed.keywords).toEqual(['work']);
    expect(removed.journals).toBe(before.journals);
    expect(removed.notebooks).toBe(before.notebooks);
    expect(removed.filed).toBe(before.filed);
    expect(removeKeyword(removed, 'idea')).toBe(removed);
  });

  test('its clips are plain text while it is gone, and are not filed twice once it is back', () => {
    const before = withFiledIdeas();
    let state = removeKeyword(before, 'idea');
    // Editing around the old clip files nothing while the keyword is gone.
    const edited = `${memberText(state.journals, DAY_ONE) ?? ''}more words\n`;
    state = applyJournalWithFiling(
      state,
      DAY_ONE,
      memberText(state.journals, DAY_ONE) ?? '',
      edited,
    );
    expect(state.notebooks).toBe(before.notebooks);

    state = addKeyword(state, 'idea');
    state = applyOpenClipFiling(state, DAY_ONE, edited).state;
    state = applyAllOpenClipFiling(state).state;
    expect(memberText(state.notebooks, 'idea')).toBe(memberText(before.notebooks, 'idea'));
    expect(state.filed).toEqual(before.filed);
  });

  test('deleting its notebook keeps the keyword and files none of the old clips again', () => {
    const before = withFiledIdeas();
    let state = deleteNotebook(before, 'idea');
    expect(Object.keys(state.notebooks)).toEqual(['work']);
    expect(state.keywords).toEqual(['idea', 'work']);
    state = applyAllOpenClipFiling(state).state;
    expect(memberText(state.notebooks, 'idea')).toBeUndefined();
    expect(deleteNotebook(state, 'idea')).toBe(state);
  });
});
