import { describe, expect, test } from 'vitest';
import { findClips, findSlashTrigger } from '../../model/clips';
import { editingNoteAfter, highlightRuns, highlightSegments, type HighlightRun } from './highlight';

const KEYWORDS = ['idea', 'work'];

/** The runs of a text drawn as "[class:text]" for styled runs and the bare text for plain ones. */
function draw(text: string, runs: readonly HighlightRun[]): string {
  return runs
    .map((run) => {
      const piece = text.slice(run.start, run.end);
      if (run.className === null) return piece;
      const locked = run.lockedClip === null ? '' : `@${run.lockedClip}`;
      return `[${run.className}${locked}:${piece}]`;
    })
    .join('');
}

function render(
  text: string,
  options: { caret?: number; locked?: number[]; editing?: number | null } = {},
): string {
  const clips = findClips(text, KEYWORDS);
  const trigger = options.caret === undefined ? null : findSlashTrigger(text, options.caret);
  const segments = highlightSegments(
    clips,
    new Set(options.locked ?? []),
    options.editing ?? null,
    trigger,
  );
  return draw(text, highlightRuns(text.length, segments));
}

describe('highlight runs', () => {
  test.each([
    ['plain text only', 'just words', {}, 'just words'],
    ['one clip', 'a\n/idea buy\nb', {}, 'a\n[token:/idea] [clip:buy]\nb'],
    ['a clip with continuation lines', '/idea a\n  b\nc', {}, '[token:/idea] [clip:a\n  b]\nc'],
    ['a token with no content has no clip run', '/idea \nx', {}, '[token:/idea] \nx'],
    ['unregistered tokens are plain', '/misc a\n/work b', {}, '/misc a\n[token:/work] [clip:b]'],
    ['a trigger draws pending', 'note /wo', { caret: 8 }, 'note [pending:/wo]'],
    ['a lone slash is pending', 'x /', { caret: 3 }, 'x [pending:/]'],
    [
      'a trigger inside a clip is drawn by the clip',
      '/idea a /wo',
      { caret: 11 },
      '[token:/idea] [clip:a /wo]',
    ],
    [
      'a keyword typed at the very end is pending until a blank follows',
      '/idea',
      { caret: 5 },
      '[pending:/idea]',
    ],
    [
      'locked runs carry their clip start',
      'x\n/idea a\n/work b',
      { locked: [2] },
      'x\n[token locked@2:/idea] [clip locked@2:a]\n[token:/work] [clip:b]',
    ],
    [
      'only the content run of the clip in editing is marked',
      '/idea a\n/work b',
      { editing: 8, locked: [0] },
      '[token locked@0:/idea] [clip locked@0:a]\n[token:/work] [clip editing:b]',
    ],
  ])('%s', (_name, text, options, expected) => {
    expect(render(text, options)).toBe(expected);
  });

  test('runs cover the text without gaps or overlaps', () => {
    const text = 'pre\n/idea one\n  two\n\n /work three /id';
    const clips = findClips(text, KEYWORDS);
    const runs = highlightRuns(
      text.length,
      highlightSegments(
        clips,
        new Set([clips[0]!.tokenStart]),
        null,
        findSlashTrigger(text, text.length),
      ),
    );
    expect(runs[0]!.start).toBe(0);
    expect(runs.at(-1)!.end).toBe(text.length);
    runs.slice(1).forEach((run, i) => expect(run.start).toBe(runs[i]!.end));
  });
});

describe('editingNoteAfter', () => {
  const text = 'a\n/idea one\n  two\nafter';
  const clips = findClips(text, KEYWORDS);
  const runs = highlightRuns(text.length, highlightSegments(clips, new Set(), 2, null));

  test('follows the run that ends where the clip in editing ends', () => {
    const index = editingNoteAfter(runs, clips, 2);
    expect(text.slice(runs[index]!.start, runs[index]!.end)).toBe('one\n  two');
  });

  test('goes after the last run when no run ends there', () => {
    // A clip emptied down to its token and blanks has no content run to follow.
    const t = '/idea   \nnext';
    const c = findClips(t, KEYWORDS);
    const r = highlightRuns(t.length, highlightSegments(c, new Set(), 0, null));
    expect(editingNoteAfter(r, c, 0)).toBe(r.length - 1);
  });

  test('is absent when no clip is in editing or it is gone', () => {
    expect(editingNoteAfter(runs, clips, null)).toBe(-1);
    expect(editingNoteAfter(runs, clips, 5)).toBe(-1);
  });
});
