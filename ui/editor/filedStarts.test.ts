import fc from 'fast-check';
import { expect, test } from 'vitest';
import { filedClipStarts, findClips, makeFiledKey } from '../../model/clips';
import { filedStartsOf } from './filedStarts';

const KEYWORDS = ['idea', 'work'];
const DAY = '2025-03-14';
const line = fc.constantFrom('', '/idea a', '/idea a', '/work b', '  more', 'text', '/idea');
const piece = fc.constantFrom('', 'x', ' ', '\n', '\n\n', '/idea a\n');

test('gives what filedClipStarts gives, edit after edit', () => {
  fc.assert(
    fc.property(
      fc.array(line, { maxLength: 16 }).map((lines) => lines.join('\n')),
      fc.array(fc.tuple(fc.nat(), fc.nat(2), piece), { maxLength: 6 }),
      fc.subarray(['a', 'b', 'a\nmore', 'x']),
      (start, edits, texts) => {
        const filed = texts.map((t) => makeFiledKey(DAY, t === 'b' ? 'work' : 'idea', t));
        let text = start;
        for (const [at, removed, inserted] of [[0, 0, ''] as const, ...edits]) {
          const from = at % (text.length + 1);
          text = text.slice(0, from) + inserted + text.slice(from + removed);
          const clips = findClips(text, KEYWORDS);
          expect(filedStartsOf(DAY, clips, filed)).toEqual(filedClipStarts(DAY, clips, filed));
        }
      },
    ),
  );
});
