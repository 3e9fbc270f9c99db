import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  filedClipStarts,
  findClips,
  isClosedClip,
  makeFiledKey,
  type ClipText,
  type FiledKey,
} from './clips';
import {
  appendEntry,
  applyAllOpenClipFiling,
  applyClipEdits,
  applyJournalWithFiling,
  applyOpenClipFiling,
  containsEntry,
  diffClips,
  extendFiledOpenClip,
  extendsByLines,
  fileFreshClips,
  formatEntry,
  logDate,
  openClipFiledClips,
  previousClips,
  replaceLastEntry,
  replaceOrAppendEntry,
  restoreMissingEntries,
  updateEditedOpenClip,
} from './filing';
import { emptyState, isBlank, type JournalState } from './state';

const DAY = '2025-03-14';
const KEYWORDS = ['idea', 'work'];

function journal(fields: Partial<JournalState> = {}): JournalState {
  return { ...emptyState(), keywords: KEYWORDS, ...fields };
}

function key(text: string, slug = 'idea', day = DAY): FiledKey {
  return makeFiledKey(day, slug, text);
}

function entry(text: string, day = DAY): string {
  return formatEntry(day, text);
}

/**
 * One day being written: every change goes through the edit entry point with the day's previous
 * text, as the store passes it, and leaving the day goes through the commit entry point.
 */
class Day {
  constructor(
    public state: JournalState = journal(),
    readonly dateKey = DAY,
  ) {}

  get text(): string {
    return Object.hasOwn(this.state.journals, this.dateKey)
      ? (this.state.journals[this.dateKey] ?? '')
      : '';
  }

  edit(next: string): this {
    this.state = applyJournalWithFiling(this.state, this.dateKey, this.text, next);
    return this;
  }

  /** Types the characters one by one at the offset (by default the end of the text). */
  type(characters: string, at = this.text.length): this {
    for (const [i, c] of [...characters].entries()) {
      const text = this.text;
      this.edit(text.slice(0, at + i) + c + text.slice(at + i));
    }
    return this;
  }

  /** Deletes count characters one by one, backwards from the offset. */
  erase(count: number, at = this.text.length): this {
    for (let i = 0; i < count; i++) {
      const text = this.text;
      this.edit(text.slice(0, at - i - 1) + text.slice(at - i));
    }
    return this;
  }

  commit(): boolean {
    const result = applyOpenClipFiling(this.state, this.dateKey, this.text);
    this.state = result.state;
    return result.filedNew;
  }
}

describe('entry texts', () => {
  test.each([
    ['one line', 'buy a lamp', '2025-03-14 — buy a lamp\n\n'],
    ['two lines', 'buy a lamp\nand a bulb', '2025-03-14 — buy a lamp\n\tand a bulb\n\n'],
    ['three lines', 'a\nb\nc', '2025-03-14 — a\n\tb\n\tc\n\n'],
    ['an empty first line', '\nbuy', '2025-03-14 — \n\tbuy\n\n'],
    ['line feeds at the end', 'a\n\n', '2025-03-14 — a\n\n'],
    ['an empty line inside', 'a\n\nb', '2025-03-14 — a\n\t\n\tb\n\n'],
  ])('formatEntry of %s', (_, text, formatted) => {
    expect(formatEntry(DAY, text)).toBe(formatted);
  });

  test('the log date is the date key, a space, an em dash and a space', () => {
    expect(logDate(DAY)).toBe('2025-03-14 \u2014 ');
  });

  test.each([
    ['no notebook', undefined, entry('x')],
    ['an empty notebook', '', entry('x')],
    ['a notebook ending in a line feed', 'notes\n', 'notes\n' + entry('x')],
    ['a notebook without a final line feed', 'notes', 'notes\n' + entry('x')],
    ['a notebook ending in an entry', entry('a'), entry('a') + entry('x')],
  ])('appendEntry to %s', (_, notebook, appended) => {
    expect(appendEntry(notebook, DAY, 'x')).toBe(appended);
  });

  test.each([
    [
      'replaces the last occurrence',
      entry('a') + 'n\n' + entry('a'),
      entry('a') + 'n\n' + entry('b'),
    ],
    ['leaves an entry changed by hand', '2025-03-14 — a!\n\n', '2025-03-14 — a!\n\n'],
    ['needs the closing empty line', '2025-03-14 — a\n', '2025-03-14 — a\n'],
    ['needs the same date', entry('a', '2025-03-13'), entry('a', '2025-03-13')],
  ])('replaceLastEntry %s', (_, notebook, replaced) => {
    expect(replaceLastEntry(notebook, DAY, 'a', 'b')).toBe(replaced);
  });

  // Replacing at the end of the notebook the same as anywhere: the last occurrence, each time.
  function replacedPlainly(notebook: string, from: string, to: string): string {
    const previous = formatEntry(DAY, from);
    const at = notebook.lastIndexOf(previous);
    if (at === -1) return notebook;
    return notebook.slice(0, at) + formatEntry(DAY, to) + notebook.slice(at + previous.length);
  }

  test.each([
    [
      'typing in an entry before others',
      entry('a') + entry('b') + entry('c'),
      ['a', 'ax', 'axy', 'ax'],
    ],
    [
      'typing until the entry equals a later one',
      entry('a') + entry('ab'),
      ['a', 'ab', 'abc', 'ab'],
    ],
    ['typing in the last of two equal entries', entry('a') + entry('a'), ['a', 'ab', 'a', 'ab']],
    ['an entry typed away and back', entry('ab') + 'n\n', ['ab', 'a', 'x', 'a', 'ab']],
  ])('replaceLastEntry key after key, %s', (_, notebook, texts) => {
    let ours = notebook;
    let plain = notebook;
    for (let i = 1; i < texts.length; i++) {
      ours = replaceLastEntry(ours, DAY, texts[i - 1]!, texts[i]!);
      plain = replacedPlainly(plain, texts[i - 1]!, texts[i]!);
      expect(ours).toBe(plain);
    }
  });

  test('replaceLastEntry key after key finds the same entry as a search of the whole notebook', () => {
    const text = fc.stringMatching(/^[ab\n]{0,3}$/);
    fc.assert(
      fc.property(
        fc.array(text, { maxLength: 6 }),
        fc.array(text, { minLength: 1, maxLength: 8 }),
        (filed, typed) => {
          const notebook = filed.map((t) => formatEntry(DAY, t)).join('');
          let ours = notebook;
          let plain = notebook;
          for (let i = 1; i < typed.length; i++) {
            ours = replaceLastEntry(ours, DAY, typed[i - 1]!, typed[i]!);
            plain = replacedPlainly(plain, typed[i - 1]!, typed[i]!);
            expect(ours).toBe(plain);
          }
        },
      ),
    );
  });

  test.each([
    ['the old entry is replaced', 'n\n' + entry('a'), 'n\n' + entry('b')],
    ['a missing entry is appended', 'my notes\n', 'my notes\n' + entry('b')],
    ['an empty notebook stays empty', '', ''],
    ['a blank notebook stays blank', ' \n', ' \n'],
    ['a notebook holding the new entry stays', entry('b'), entry('b')],
  ])('replaceOrAppendEntry: %s', (_, notebook, result) => {
    expect(replaceOrAppendEntry(notebook, DAY, 'a', 'b')).toBe(result);
  });

  test.each([
    [undefined, 'a', false],
    ['', 'a', false],
    ['x\n' + entry('a') + 'y', 'a', true],
    [entry('a\nb'), 'a', false],
  ])('containsEntry(%j, %j) is %s', (notebook, text, contained) => {
    expect(containsEntry(notebook, DAY, text)).toBe(contained);
  });
});

describe('clip comparison', () => {
  test.each([
    ['a', 'a', true],
    ['a\nb', 'a', true],
    ['a\n', 'a', true],
    ['ab', 'a', false],
    ['a', 'a\nb', false],
    ['a\nb', 'a\n', false],
    ['', '', true],
  ])('extendsByLines(%j, %j) is %s', (a, b, extends_) => {
    expect(extendsByLines(a, b)).toBe(extends_);
  });

  const c = (slug: string, text: string): ClipText => ({ slug, text });
  test.each([
    ['equal clips match', [c('idea', 'a')], [c('idea', 'a')], [], []],
    ['a changed text is an edit', [c('idea', 'a')], [c('idea', 'b')], [], [['a', 'b']]],
    ['a changed slug is fresh', [c('idea', 'a')], [c('work', 'a')], [c('work', 'a')], []],
    [
      'a second equal clip is fresh',
      [c('idea', 'a')],
      [c('idea', 'a'), c('idea', 'a')],
      [c('idea', 'a')],
      [],
    ],
    [
      'an edit takes the first previous clip of its slug that is left',
      [c('idea', 'x'), c('idea', 'y'), c('idea', 'x')],
      [c('idea', 'x'), c('idea', 'z')],
      [],
      [['y', 'z']],
    ],
    [
      'exact matches are taken before edits',
      [c('idea', 'a'), c('idea', 'b')],
      [c('idea', 'c'), c('idea', 'a')],
      [],
      [['b', 'c']],
    ],
    [
      'a vanished clip counts for nothing',
      [c('idea', 'a'), c('work', 'b')],
      [c('work', 'b')],
      [],
      [],
    ],
  ])('diffClips: %s', (_, previous, current, fresh, edits) => {
    const diff = diffClips(previous, current);
    expect(diff.fresh).toEqual(fresh);
    expect(diff.edits.map((edit) => [edit.from.text, edit.to.text])).toEqual(edits);
  });

  test('previousClips adds the filed versions of the open clip that no closed clip stands for', () => {
    const closed = [c('idea', 'a'), c('idea', 'b')];
    expect(previousClips(closed, [c('idea', 'a'), c('idea', 'a\nb'), c('idea', 'a')])).toEqual([
      ...closed,
      c('idea', 'a\nb'),
      c('idea', 'a'),
    ]);
  });

  test('openClipFiledClips gives the filed texts the open clip equals or continues', () => {
    const filed = [
      key('a'),
      key('a\nb'),
      key('a', 'work'),
      key('ab'),
      key('a', 'idea', '2025-03-13'),
    ];
    expect(openClipFiledClips('/idea a\n  b', KEYWORDS, filed, DAY)).toEqual([
      c('idea', 'a'),
      c('idea', 'a\nb'),
    ]);
    expect(openClipFiledClips('/idea a\n', KEYWORDS, filed, DAY)).toEqual([]);
  });
});

describe('worked examples', () => {
  test('1: typing a clip files it only when it is closed', () => {
    const day = new Day();
    for (const c of '/idea buy a lamp') {
      day.type(c);
      expect(day.state.notebooks).toEqual({});
      expect(day.state.filed).toEqual([]);
    }
    day.type('\n\n');
    expect(day.state.notebooks).toEqual({ idea: '2025-03-14 — buy a lamp\n\n' });
    expect(day.state.filed).toEqual([key('buy a lamp')]);
  });

  test('2: committing an open clip files it once', () => {
    const day = new Day(journal({ journals: { [DAY]: '/idea buy a lamp' } }));
    expect(day.commit()).toBe(true);
    expect(day.state.notebooks).toEqual({ idea: entry('buy a lamp') });
    expect(day.state.filed).toEqual([key('buy a lamp')]);
    const committed = day.state;
    expect(day.commit()).toBe(false);
    expect(day.state).toBe(committed);
  });

  test('3: continuing a committed clip carries its entry along', () => {
    const day = new Day(journal({ journals: { [DAY]: '/idea buy a lamp' } }));
    day.commit();
    const committed = day.state;
    day.edit(day.text + '\n      ');
    expect(day.state.notebooks).toBe(committed.notebooks);
    expect(day.state.filed).toBe(committed.filed);
    day.type('a');
    expect(day.state.notebooks).toEqual({ idea: '2025-03-14 — buy a lamp\n\ta\n\n' });
    expect(day.state.filed).toEqual([key('buy a lamp\na')]);
    day.type('nd a bulb');
    expect(day.state.notebooks).toEqual({ idea: entry('buy a lamp\nand a bulb') });
    expect(day.state.filed).toEqual([key('buy a lamp\nand a bulb')]);
    const continued = day.state;
    day.type('\n\n');
    expect(day.state.notebooks).toBe(continued.notebooks);
    expect(day.state.filed).toBe(continued.filed);
  });

  const filedDay = (notebook: string) =>
    new Day(
      journal({
        journals: { [DAY]: '/idea buy a lamp\n\nmore' },
        notebooks: { idea: notebook },
        filed: [key('other', 'work'), key('buy a lamp'), key('x', 'idea', '2025-03-13')],
      }),
    );
  const lampsFiled = [key('other', 'work'), key('buy a lamps'), key('x', 'idea', '2025-03-13')];

  test.each([
    [
      '4: the last occurrence of the entry is replaced',
      entry('buy a lamp') + 'note\n' + entry('buy a lamp'),
      entry('buy a lamp') + 'note\n' + entry('buy a lamps'),
    ],
    ['5: a missing entry is appended', 'my notes', 'my notes\n' + entry('buy a lamps')],
    ['5: a blank notebook stays as it is', '\n', '\n'],
  ])('%s when a closed filed clip is edited', (_, notebook, result) => {
    const day = filedDay(notebook).type('s', '/idea buy a lamp'.length);
    expect(day.state.notebooks).toEqual({ idea: result });
    expect(day.state.filed).toEqual(lampsFiled);
  });

  test('6: two identical clips are filed twice, and a missing key is added without an entry', () => {
    const both = new Day().edit('/idea x\n/idea x\n');
    expect(both.state.notebooks).toEqual({ idea: entry('x') + entry('x') });
    expect(both.state.filed).toEqual([key('x'), key('x')]);

    const one = new Day(
      journal({
        journals: { [DAY]: '/idea x\n/idea x\n' },
        notebooks: { idea: entry('x') },
        filed: [key('x')],
      }),
    );
    const before = one.state;
    expect(one.commit()).toBe(false);
    expect(one.state).toBe(before);
    one.type('more');
    expect(one.state.notebooks).toEqual({ idea: entry('x') });
    expect(one.state.filed).toEqual([key('x'), key('x')]);
  });

  test.each([
    ['my own notes\n', true, 'my own notes\n' + entry('buy a lamp')],
    ['', false, ''],
  ])('7: a commit restores an entry removed from the notebook %j', (notebook, filedNew, result) => {
    const day = new Day().type('/idea buy a lamp\n\n');
    day.state = { ...day.state, notebooks: { idea: notebook } };
    expect(day.commit()).toBe(filedNew);
    expect(day.state.notebooks).toEqual({ idea: result });
    expect(day.state.filed).toEqual([key('buy a lamp')]);
  });

  test.each<[string, (day: Day) => void]>([
    ['the whole clip deleted at once', (day) => day.edit('more')],
    ['the slash deleted', (day) => day.erase(1, 1)],
    ['the keyword changed to an unregistered one', (day) => day.type('s', 5)],
    ['the text around it rewritten', (day) => day.edit('other\n\n/ide buy a lamp\n\nmore')],
    ['the day emptied', (day) => day.edit('')],
  ])('8: deleting a clip (%s) leaves notebook and keys', (_, remove) => {
    const day = new Day().type('/idea buy a lamp\n\nmore');
    const { notebooks, filed } = day.state;
    remove(day);
    expect(day.state.notebooks).toBe(notebooks);
    expect(day.state.filed).toBe(filed);
    expect(day.commit()).toBe(false);
  });

  test('9: a clip made blank and retyped is filed anew beside the old entry', () => {
    const day = new Day().type('/idea ab\n\nmore');
    day.erase(1, '/idea ab'.length);
    // Deleting a character is an edit of the filed clip.
    expect(day.state.notebooks).toEqual({ idea: entry('a') });
    const { notebooks, filed } = day.state;
    day.erase(1, '/idea a'.length);
    expect(day.text).toBe('/idea \n\nmore');
    expect(day.state.notebooks).toBe(notebooks);
    expect(day.state.filed).toBe(filed);
    day.type('x', '/idea '.length);
    expect(day.state.notebooks).toEqual({ idea: entry('a') + entry('x') });
    expect(day.state.filed).toEqual([key('a'), key('x')]);
  });

  test('10: committing all days files the oldest day first', () => {
    const state = journal({
      journals: { '2025-03-02': '/idea b', '2025-03-01': '/idea a', hello: '', other: 'x' },
    });
    const result = applyAllOpenClipFiling(state);
    expect(result.filedNew).toBe(true);
    expect(result.state.notebooks).toEqual({
      idea: entry('a', '2025-03-01') + entry('b', '2025-03-02'),
    });
    expect(result.state.filed).toEqual([
      key('a', 'idea', '2025-03-01'),
      key('b', 'idea', '2025-03-02'),
    ]);
    expect(applyAllOpenClipFiling(result.state)).toEqual({ state: result.state, filedNew: false });
  });

  test('11: an entry of three lines indents the later two with tabs', () => {
    const day = new Day(journal({ journals: { [DAY]: '/idea one\n  two\n\tthree  ' } }));
    day.commit();
    expect(day.state.notebooks).toEqual({ idea: '2025-03-14 — one\n\ttwo\n\tthree\n\n' });
  });
});

describe('lifecycle of a clip', () => {
  test('a closed clip without a key gets one on any edit, without an entry', () => {
    const day = new Day(journal({ journals: { [DAY]: '/idea a\n' }, notebooks: { idea: 'n' } }));
    day.type('b');
    expect(day.state.filed).toEqual([key('a')]);
    expect(day.state.notebooks).toEqual({ idea: 'n' });
  });

  test('a clip moved to another keyword is filed anew there', () => {
    const day = new Day().type('/idea a\n\n');
    day.edit('/work a\n\n');
    expect(day.state.notebooks).toEqual({ idea: entry('a'), work: entry('a') });
    expect(day.state.filed).toEqual([key('a'), key('a', 'work')]);
  });

  test('a fresh clip is appended even to a blank notebook', () => {
    const day = new Day(journal({ notebooks: { idea: '' } })).type('/idea a\n');
    expect(day.state.notebooks).toEqual({ idea: entry('a') });
  });

  test('an edit that closes an uncommitted open clip files it', () => {
    const day = new Day().edit('/idea a\n  b');
    expect(day.state.filed).toEqual([]);
    day.type('\n');
    expect(day.state.notebooks).toEqual({ idea: entry('a\nb') });
  });

  test('typing above a committed open clip keeps its single entry', () => {
    const day = new Day().type('/idea a');
    day.commit();
    day.type('x\n', 0);
    expect(day.text).toBe('x\n/idea a');
    day.type(' b', day.text.length);
    expect(day.state.notebooks).toEqual({ idea: entry('a b') });
    expect(day.state.filed).toEqual([key('a b')]);
  });

  test('a new open clip that repeats and continues a filed closed clip is filed on its own', () => {
    const day = new Day().type('/idea a\n\n');
    day.edit('/idea a\n\n/idea a\n  b');
    expect(day.state.notebooks).toEqual({ idea: entry('a') });
    expect(day.state.filed).toEqual([key('a')]);
    expect(day.commit()).toBe(true);
    expect(day.state.notebooks).toEqual({ idea: entry('a') + entry('a\nb') });
    expect(day.state.filed).toEqual([key('a'), key('a\nb')]);
    const committed = day.state;
    expect(day.commit()).toBe(false);
    expect(day.state).toBe(committed);
  });

  test('a day made blank is removed but its filing stays', () => {
    const day = new Day().type('/idea a\n');
    day.edit(' \n');
    expect(day.state.journals).toEqual({});
    expect(day.state.filed).toEqual([key('a')]);
  });
});

describe('filing steps', () => {
  test('updateEditedOpenClip replaces the first equal key and creates an absent notebook', () => {
    const state = journal({ filed: [key('a'), key('a')] });
    const result = updateEditedOpenClip(state, DAY, '/idea a', '/idea ab');
    expect(result.updated).toBe(true);
    expect(result.state.notebooks).toEqual({ idea: '' });
    expect(result.state.filed).toEqual([key('ab'), key('a')]);
  });

  test.each([
    ['the texts are equal', '/idea a', '/idea a'],
    ['the clip moved', '/idea a', 'x\n/idea ab'],
    ['the keyword changed', '/idea a', '/work a'],
    ['the previous text is not filed', '/idea b', '/idea bc'],
    ['the new text has no open clip', '/idea a', '/idea a\n'],
  ])('updateEditedOpenClip does nothing when %s', (_, previous, next) => {
    const state = journal({ filed: [key('a')] });
    expect(updateEditedOpenClip(state, DAY, previous, next)).toEqual({ state, updated: false });
  });

  test('extendFiledOpenClip takes the last filed version and replaces every equal key', () => {
    const state = journal({
      notebooks: { idea: entry('a') + entry('a\nb') },
      filed: [key('a\nb'), key('a'), key('a\nb')],
    });
    const result = extendFiledOpenClip(state, DAY, 'x\n/idea a\n  b\n  c');
    expect(result.updated).toBe(true);
    expect(result.state.filed).toEqual([key('a\nb\nc'), key('a'), key('a\nb\nc')]);
    expect(result.state.notebooks).toEqual({ idea: entry('a') + entry('a\nb\nc') });
    expect(extendFiledOpenClip(state, DAY, '/idea ab').state).toBe(state);
  });

  test('extendFiledOpenClip leaves closed clips of the same text their keys', () => {
    const text = '/idea a\n/idea a\n  b';
    const state = journal({
      notebooks: { idea: entry('a') + entry('a') },
      filed: [key('a'), key('a')],
    });
    const result = extendFiledOpenClip(state, DAY, text);
    expect(result.state.filed).toEqual([key('a'), key('a\nb')]);
    expect(result.state.notebooks).toEqual({ idea: entry('a') + entry('a\nb') });
    const keyedOnce = journal({ notebooks: { idea: entry('a') }, filed: [key('a')] });
    expect(extendFiledOpenClip(keyedOnce, DAY, text).state).toBe(keyedOnce);
  });

  test('applyClipEdits replaces every equal key even when the notebook is left alone', () => {
    const state = journal({ filed: [key('a'), key('b'), key('a')] });
    const result = applyClipEdits(state, DAY, [
      { from: { slug: 'idea', text: 'a' }, to: { slug: 'idea', text: 'c' } },
    ]);
    expect(result).toEqual({
      state: { ...state, filed: [key('c'), key('b'), key('c')] },
      updated: false,
    });
  });

  const clipA = { slug: 'idea', text: 'a' };
  test.each([
    ['a held key is not filed again', [key('a')], 1, false, [key('a')], {}],
    [
      'a clip twice in the day needs two keys',
      [key('a')],
      2,
      true,
      [key('a'), key('a')],
      { idea: entry('a') },
    ],
    ['an unheld key is filed', [], 1, true, [key('a')], { idea: entry('a') }],
  ])('fileFreshClips: %s', (_, filed, copies, appended, filedAfter, notebooks) => {
    const current = Array.from({ length: copies }, () => clipA);
    const result = fileFreshClips(journal({ filed }), DAY, current, [clipA], false);
    expect(result.appended).toBe(appended);
    expect(result.state.filed).toEqual(filedAfter);
    expect(result.state.notebooks).toEqual(notebooks);
  });

  test('fileFreshClips with fill adds missing keys without entries and keeps an unchanged state', () => {
    const clips = [
      { slug: 'idea', text: 'a' },
      { slug: 'idea', text: 'a' },
      { slug: 'work', text: 'b' },
    ];
    const state = journal({ filed: [key('a')] });
    const filled = fileFreshClips(state, DAY, clips, [], true);
    expect(filled).toEqual({
      state: { ...state, filed: [key('a'), key('a'), key('b', 'work')] },
      appended: false,
    });
    expect(fileFreshClips(filled.state, DAY, clips, [], true).state).toBe(filled.state);
  });

  test('restoreMissingEntries appends one entry for two identical clips, adding an absent key', () => {
    const clip = { slug: 'idea', text: 'a' };
    const result = restoreMissingEntries(journal({ notebooks: { idea: 'n' } }), DAY, [clip, clip]);
    expect(result.appended).toBe(true);
    expect(result.state.notebooks).toEqual({ idea: 'n\n' + entry('a') });
    expect(result.state.filed).toEqual([key('a')]);
  });
});

describe('properties', () => {
  // Day texts that lean towards the grammar: tokens of both keywords and of none, indentation,
  // blank lines, and a few recurring words so that equal clips occur.
  const line = fc.oneof(
    fc.constantFrom('/idea ', '/work ', '/Idea ', '/misc ', '  ', '\t', ''),
    fc.constantFrom('/idea', '  /work ', ' '),
  );
  const words = fc.constantFrom('', 'a', 'b', 'a b', 'lamp', ' ');
  const dayText = fc
    .array(fc.tuple(line, words), { maxLength: 8 })
    .map((lines) => lines.map(([head, tail]) => head + tail).join('\n'));
  const notebook = fc.constantFrom(undefined, '', 'notes\n', entry('a'), entry('a') + entry('b'));
  const startState = fc
    .record({
      idea: notebook,
      filed: fc.array(fc.constantFrom(key('a'), key('b'), key('a b'), key('lamp', 'work')), {
        maxLength: 3,
      }),
    })
    .map(({ idea, filed }) => journal({ notebooks: idea === undefined ? {} : { idea }, filed }));

  test('a second commit of the same day changes nothing and reports false', () => {
    fc.assert(
      fc.property(startState, fc.array(dayText, { minLength: 1, maxLength: 4 }), (start, texts) => {
        const day = new Day(start);
        for (const text of texts) day.edit(text);
        day.commit();
        const committed = day.state;
        expect(day.commit()).toBe(false);
        expect(day.state).toEqual(committed);
      }),
      { numRuns: 400 },
    );
  });

  test('after a commit every clip of the day with text is marked as filed', () => {
    fc.assert(
      fc.property(startState, fc.array(dayText, { minLength: 1, maxLength: 4 }), (start, texts) => {
        const day = new Day(start);
        for (const text of texts) day.edit(text);
        day.commit();
        const clips = findClips(day.text, KEYWORDS).filter((clip) => !isBlank(clip.text));
        const marked = filedClipStarts(DAY, clips, day.state.filed);
        expect(clips.filter((clip) => !marked.has(clip.tokenStart))).toEqual([]);
      }),
      { numRuns: 400 },
    );
  });

  test('an edit leaves every closed clip of the new text with a key', () => {
    fc.assert(
      fc.property(startState, dayText, dayText, (start, before, after) => {
        const day = new Day(start).edit(before).edit(after);
        const closed = findClips(after, KEYWORDS).filter((clip) => isClosedClip(clip, after));
        const marked = filedClipStarts(DAY, closed, day.state.filed);
        expect(marked.size).toBe(closed.length);
      }),
      { numRuns: 400 },
    );
  });
});
