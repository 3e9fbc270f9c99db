import fc from 'fast-check';
import { expect, test } from 'vitest';
import type { FiledKey } from './clips';
import { changedPlaces, dayKeys, withDayKeysAppended, withDayKeysReplaced } from './dayKeys';

/** A key as the sidecar stores it: the day, a line break, the clip's text. */
const key = (day: string, text: string) => `${day}\n${text}` as FiledKey;

const DAYS = ['2025-03-13', '2025-03-14'];

/** A step on a filed list: a replacement of chosen keys of a day, or keys of a day appended. */
type Step =
  | { kind: 'replace'; day: number; pick: number[]; to: string }
  | { kind: 'append'; day: number; added: string[] };

const keyText = fc.constantFrom('a', 'b', 'c');
const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({
    kind: fc.constant('replace' as const),
    day: fc.nat(1),
    pick: fc.array(fc.nat(5), { maxLength: 3 }),
    to: keyText,
  }),
  fc.record({
    kind: fc.constant('append' as const),
    day: fc.nat(1),
    added: fc.array(keyText, { maxLength: 2 }),
  }),
);

test('lists changed step by step hold the keys a plain copy holds, and report where they changed', () => {
  fc.assert(
    fc.property(
      fc.array(fc.tuple(fc.nat(1), keyText), { maxLength: 8 }),
      fc.array(step, { maxLength: 8 }),
      (start, steps) => {
        let filed: readonly FiledKey[] = start.map(([day, text]) => key(DAYS[day]!, text));
        const lists = [filed];
        for (const s of steps) {
          const day = DAYS[s.day]!;
          const prefix = day + '\n';
          const plain = [...filed];
          if (s.kind === 'replace') {
            const places = plain.flatMap((key, i) => (key.startsWith(prefix) ? [i] : []));
            const picked = s.pick.filter((index) => index < places.length);
            for (const index of picked) plain[places[index]!] = key(day, s.to);
            filed = withDayKeysReplaced(filed, day, () => picked, key(day, s.to));
          } else {
            const added = s.added.map((text) => key(day, text));
            plain.push(...added);
            filed = withDayKeysAppended(filed, day, added);
          }
          expect(filed).toEqual(plain);
          for (const other of DAYS) {
            expect(dayKeys(filed, other)).toEqual(
              plain.filter((key) => key.startsWith(other + '\n')),
            );
          }
          lists.push(filed);
        }
        // Every place where a list differs from an earlier one is among the places reported.
        const first = lists[0]!;
        const places = changedPlaces(first, filed);
        expect(places).not.toBeNull();
        for (let i = 0; i < Math.max(first.length, filed.length); i++) {
          if (first[i] !== filed[i]) expect(places).toContain(i);
        }
      },
    ),
  );
});

test('a list not made from another by these steps has no known changed places', () => {
  const a = [key('2025-03-14', 'a')];
  expect(changedPlaces(a, [key('2025-03-14', 'b')])).toBeNull();
  expect(changedPlaces(a, a)).toEqual([]);
});
