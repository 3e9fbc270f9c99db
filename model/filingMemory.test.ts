import fc from 'fast-check';
import { expect, test } from 'vitest';
import { makeFiledKey } from './clips';
import { applyJournalWithFiling, formatEntry } from './filing';
import { emptyState, type JournalState } from './state';

// Filing remembers the last edit (the clips of its text, the day's keys of the filed list, that
// every clip had its key), so that the next keystroke need only look at what changed. These
// properties type keystrokes into a day and check each result against filing the same edit with
// nothing remembered.

const DAY = '2025-03-14';
const KEYWORDS = ['idea', 'work'];

const line = fc.constantFrom('/idea a', '/idea b', '/work a', '  more', '  ', '', 'text', '/idea');
const dayText = fc.array(line, { maxLength: 10 }).map((lines) => lines.join('\n'));
const piece = fc.constantFrom('a', ' ', '\n', '\n\n', '/idea ', '  ', 'b\n', '');
const keystroke = fc.tuple(fc.nat(), fc.nat(3), piece);
const key = (text: string, slug = 'idea') => makeFiledKey(DAY, slug, text);

/** Filing of one edit as if nothing had been filed before it in this process. */
function afresh(state: JournalState, previous: string, next: string): JournalState {
  // Another day of another journal pushes out what the last edit left behind, and fresh lists
  // cannot be found among what is remembered by identity.
  const other = { ...emptyState(), keywords: ['idea'], filed: [makeFiledKey('x', 'idea', 'z')] };
  applyJournalWithFiling(other, 'x', '', '/idea z\n\n/idea y\n');
  return applyJournalWithFiling(
    { ...state, keywords: [...state.keywords], filed: [...state.filed] },
    DAY,
    previous,
    next,
  );
}

test('typing gives, key by key, the journal that filing each edit afresh gives', () => {
  fc.assert(
    fc.property(
      dayText,
      fc.array(keystroke, { minLength: 1, maxLength: 25 }),
      fc.array(fc.constantFrom(key('a'), key('b'), key('a', 'work'), key('a\nmore')), {
        maxLength: 4,
      }),
      (start, keys, filed) => {
        let state: JournalState = {
          ...emptyState(),
          keywords: KEYWORDS,
          journals: { [DAY]: start, '2025-03-13': '/idea a\n' },
          notebooks: { idea: formatEntry(DAY, 'a') },
          filed: [makeFiledKey('2025-03-13', 'idea', 'a'), ...filed],
        };
        let text = start;
        for (const [at, removed, inserted] of keys) {
          const from = at % (text.length + 1);
          const next = text.slice(0, from) + inserted + text.slice(from + removed);
          const typed = applyJournalWithFiling(state, DAY, text, next);
          const expected = afresh(state, text, next);
          state = typed;
          expect(state.journals).toEqual(expected.journals);
          expect(state.notebooks).toEqual(expected.notebooks);
          expect(state.filed).toEqual(expected.filed);
          text = next;
        }
      },
    ),
    { numRuns: 150 },
  );
  // Many edits each run: a loaded machine must not turn this into a failure.
}, 60_000);
