import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips, type Clip } from '../../model/clips';
import {
  editRefused,
  inLockedClip,
  keepsEditing,
  lockedClipsIntact,
  lockedClipsOf,
  relocateEditingClip,
} from './protection';

const KEYWORDS = ['idea', 'work'];

//            0123456789012345
const TEXT = 'ab\n/idea lamp\ncd';
// The clip spans 3 (the slash) to 13 (its line feed).
const LOCKED = findClips(TEXT, KEYWORDS);

function clips(text: string): Clip[] {
  return findClips(text, KEYWORDS);
}

describe('lockedClipsOf', () => {
  test('filed clips are locked except the one in editing', () => {
    const all = clips('/idea a\n/work b\n/idea c\n');
    const filed = new Set([0, 8, 16]);
    expect(lockedClipsOf(all, filed, null).map((c) => c.tokenStart)).toEqual([0, 8, 16]);
    expect(lockedClipsOf(all, filed, 8).map((c) => c.tokenStart)).toEqual([0, 16]);
    expect(lockedClipsOf(all, new Set(), null)).toEqual([]);
  });
});

describe('editRefused', () => {
  test.each<[string, number, number, string, boolean]>([
    // name, selection start, end, kind, refused
    ['typing right before the slash', 3, 3, 'insertText', true],
    ['typing inside the content', 9, 9, 'insertText', true],
    ['typing right after the last character', 13, 13, 'insertText', true],
    ['typing on the next line', 14, 14, 'insertText', false],
    ['typing on the line before', 2, 2, 'insertText', false],
    ['Backspace right before the slash', 3, 3, 'deleteContentBackward', false],
    ['Backspace just after the slash', 4, 4, 'deleteContentBackward', true],
    ['Backspace at the end of the clip', 13, 13, 'deleteContentBackward', true],
    ['word delete backwards at the start of the next line', 14, 14, 'deleteWordBackward', false],
    ['drag away right before the slash', 3, 3, 'deleteByDrag', false],
    ['Delete right before the slash', 3, 3, 'deleteContentForward', true],
    ['Delete at the end of the clip', 13, 13, 'deleteSoftLineForward', true],
    ['Delete just before the clip', 2, 2, 'deleteContentForward', false],
    ['a kind with no name inside', 8, 8, '', true],
    ['a line break inside', 8, 8, 'insertLineBreak', true],
    ['a selection ending at the slash', 0, 3, 'deleteByCut', false],
    ['a selection reaching the slash', 0, 4, 'deleteByCut', true],
    ['a selection starting at the clip end', 13, 16, 'insertFromPaste', false],
    ['a selection starting inside', 12, 16, 'insertText', true],
    ['a backwards selection over the clip', 16, 0, 'deleteContentBackward', true],
  ])('%s', (_name, start, end, kind, refused) => {
    expect(editRefused(start, end, kind, LOCKED)).toBe(refused);
  });

  test('nothing is refused without locked clips', () => {
    expect(editRefused(8, 8, 'insertText', [])).toBe(false);
  });

  test('inLockedClip includes both ends', () => {
    expect([2, 3, 13, 14].map((p) => inLockedClip(p, LOCKED))).toEqual([false, true, true, false]);
  });
});

describe('lockedClipsIntact', () => {
  test.each([
    ['typing elsewhere', 'abX\n/idea lamp\ncd', true],
    ['moving the clip down', 'ab\n\n\n/idea lamp\ncd', true],
    ['deleting the text before it', '/idea lamp\ncd', true],
    ['a letter at the start of the next line', 'ab\n/idea lamp\nXcd', true],
    ['a space at the start of the next line joins it to the clip', 'ab\n/idea lamp\n cd', false],
    ['changing a letter of the content', 'ab\n/idea lamP\ncd', false],
    ['joining its line with the line before', 'ab/idea lamp\ncd', false],
    ['removing it', 'ab\ncd', false],
    ['indenting its token keeps its source whole', 'ab\n /idea lamp\ncd', true],
  ])('%s', (_name, next, intact) => {
    expect(lockedClipsIntact(TEXT, next, clips(next), LOCKED)).toBe(intact);
  });

  test('each new clip stands for one locked clip only', () => {
    const old = '/idea a\n\n/idea a\n';
    const both = clips(old);
    expect(lockedClipsIntact(old, '/idea a\n', clips('/idea a\n'), both)).toBe(false);
    expect(lockedClipsIntact(old, '/idea a\n', clips('/idea a\n'), both.slice(0, 1))).toBe(true);
  });

  test('agrees with comparing every clip source, for any edit and any locked clips', () => {
    /** The rule written out plainly: every locked source must be matched by its own new clip. */
    const reference = (oldText: string, newText: string, locked: readonly Clip[]): boolean => {
      const sources = clips(newText).map((c) => newText.slice(c.tokenStart, c.contentEnd));
      return locked.every((c) => {
        const index = sources.indexOf(oldText.slice(c.tokenStart, c.contentEnd));
        if (index === -1) return false;
        sources.splice(index, 1);
        return true;
      });
    };
    const line = fc.constantFrom(
      '',
      '  ',
      '/idea a',
      '/idea a',
      '  b',
      '/work c',
      'text',
      ' /idea',
    );
    const piece = fc.constantFrom('', ' ', '\n', '/', 'a', '\n\n', '/idea a\n');
    fc.assert(
      fc.property(
        fc.array(line, { maxLength: 20 }).map((lines) => lines.join('\n')),
        fc.nat(),
        fc.nat(3),
        piece,
        fc.nat(),
        (oldText, at, removed, inserted, mask) => {
          const start = at % (oldText.length + 1);
          const newText = oldText.slice(0, start) + inserted + oldText.slice(start + removed);
          const locked = clips(oldText).filter((_, i) => (mask >> i) & 1);
          expect(lockedClipsIntact(oldText, newText, clips(newText), locked)).toBe(
            reference(oldText, newText, locked),
          );
        },
      ),
      { numRuns: 2000 },
    );
  });

  test('any change passes without locked clips', () => {
    expect(lockedClipsIntact(TEXT, '', [], [])).toBe(true);
  });
});

describe('relocateEditingClip', () => {
  test.each<[string, string, string, number, number | null]>([
    ['text typed before it shifts it', '/idea a\n/work b', 'xx\n/idea a\n/work b', 8, 11],
    ['editing its own content keeps it', '/idea a\n/work b', '/idea a\n/work bc', 8, 8],
    [
      'the nearest clip of the same keyword wins',
      '/work a\n/idea b\n/work c',
      '/idea b\n/work c',
      0,
      8,
    ],
    ['another keyword when none of its own is left', '/idea a\nx', '/work a\nx', 0, 0],
    ['a tie goes to the earlier clip', 'x\n/idea a\n', '/idea a\n\n/idea b\n', 2, 0],
    ['no clips left ends editing', '/idea a', 'idea a', 0, null],
    ['no old clip: the new clip holding the start', 'plain text', '/idea plain text', 3, 0],
    ['no old clip and none holds the start', 'plain text', 'plain text\n/idea x', 3, null],
  ])('%s', (_name, oldText, newText, start, expected) => {
    expect(relocateEditingClip(clips(oldText), clips(newText), start)).toBe(expected);
  });
});

describe('keepsEditing', () => {
  const all = clips('x\n/idea a b\ny');
  test.each<[string, number, number, boolean]>([
    ['caret in the content', 9, 9, true],
    ['caret right before the slash', 2, 2, true],
    ['caret at the end of the content', 11, 11, true],
    ['caret on the next line', 12, 12, false],
    ['caret on the line before', 1, 1, false],
    ['a selection that reaches into it', 0, 3, true],
  ])('%s', (_name, a, b, kept) => {
    expect(keepsEditing(all, 2, a, b)).toBe(kept);
  });

  test('ends when the clip is gone', () => {
    expect(keepsEditing(clips('no clips'), 2, 2, 2)).toBe(false);
  });
});
