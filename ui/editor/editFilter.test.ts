import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips } from '../../model/clips';
import { filterEdit, LOCKED_CLIP_TIP, PROTECTED_CLIPS_MESSAGE } from './editFilter';
import type { ProposedEdit } from './proposedEdit';
import { edit, KEYWORDS } from './testing/sessionHarness';

describe('filterEdit', () => {
  //            0         1         2         3         4
  //            0123456789012345678901234567890123456789012
  const TEXT = 'before\n/idea buy a lamp\nafter';
  const locked = findClips(TEXT, KEYWORDS);
  const SLASH = 7;
  const END = 23;
  test.each<[string, ProposedEdit, string | null]>([
    ['typing before the day', edit(0, 0, 'x'), null],
    ['typing inside the clip', edit(15, 15, 'x'), LOCKED_CLIP_TIP],
    ['typing right before its slash', edit(SLASH, SLASH, 'x'), LOCKED_CLIP_TIP],
    ['typing right after its end', edit(END, END, 'x'), LOCKED_CLIP_TIP],
    [
      'Backspace right before its slash, which would join it to the line before',
      edit(SLASH - 1, SLASH, '', 'deleteContentBackward', { start: SLASH, end: SLASH }),
      LOCKED_CLIP_TIP,
    ],
    [
      'Backspace right after its slash',
      edit(SLASH, SLASH + 1, '', 'deleteContentBackward', { start: SLASH + 1, end: SLASH + 1 }),
      LOCKED_CLIP_TIP,
    ],
    [
      'Delete right after its end',
      edit(END, END + 1, '', 'deleteContentForward', { start: END, end: END }),
      LOCKED_CLIP_TIP,
    ],
    ['line feeds right after its end (Shift+Enter)', edit(END, END, '\n\n'), null],
    [
      'a line feed over a selection across it',
      edit(2, TEXT.length - 2, '\n', 'insertLineBreak'),
      PROTECTED_CLIPS_MESSAGE,
    ],
    [
      'a word deleted back into it from the next line',
      edit(20, 25, '', 'deleteWordBackward', { start: 25, end: 25 }),
      PROTECTED_CLIPS_MESSAGE,
    ],
    [
      'the whole day deleted',
      edit(0, TEXT.length, '', 'deleteContentForward'),
      PROTECTED_CLIPS_MESSAGE,
    ],
    ['text moved around it', edit(0, 6, 'BEFORE'), null],
    ['a blank typed at the start of the next line', edit(END + 1, END + 1, ' '), LOCKED_CLIP_TIP],
  ])('%s', (_, asked, message) => {
    expect(filterEdit(TEXT, asked, locked, KEYWORDS)?.message ?? null).toBe(message);
  });

  test('the answer never depends on which end of the selection is which', () => {
    fc.assert(
      fc.property(
        fc.nat(TEXT.length),
        fc.nat(TEXT.length),
        fc.constantFrom('', 'x', '\n', ' '),
        (a, b, insert) => {
          const from = Math.min(a, b);
          const to = Math.max(a, b);
          const forward = filterEdit(
            TEXT,
            edit(from, to, insert, 'insertText', { start: a, end: b }),
            locked,
            KEYWORDS,
          );
          const backward = filterEdit(
            TEXT,
            edit(from, to, insert, 'insertText', { start: b, end: a }),
            locked,
            KEYWORDS,
          );
          expect(forward === null).toBe(backward === null);
        },
      ),
    );
  });
});
