import { expect, test } from 'vitest';
import { findClips } from '../../model/clips';
import { clipFiledUnderCaret } from './typedClip';

// "hello", then the clip being typed on the line above the day's last line break, then another
// clip filed long ago.
const TEXT = 'hello\n/idea fixed\n\n/idea old\n';
const CLIPS = findClips(TEXT, ['idea']);
const TYPED = 6;
const OLD = 19;

test.each<[string, number[], number[], number, number | null]>([
  ['the clip under the caret was just filed', [OLD], [TYPED, OLD], 17, TYPED],
  ['the caret at its slash', [OLD], [TYPED, OLD], 6, TYPED],
  ['the caret outside it (Shift+Enter left it)', [OLD], [TYPED, OLD], 18, null],
  ['it was filed before the change', [TYPED, OLD], [TYPED, OLD], 17, null],
  ['another clip was filed, the caret in one that is not', [], [OLD], 17, null],
  [
    'no more clips are filed than before (a filed clip moved here)',
    [OLD, 40],
    [TYPED, OLD],
    17,
    null,
  ],
])('%s', (_name, before, after, caret, expected) => {
  expect(clipFiledUnderCaret(new Set(before), new Set(after), CLIPS, caret)).toBe(expected);
});
