import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  differingNames,
  hasMember,
  memberEntries,
  memberNames,
  memberText,
  textMapFromEntries,
  textMapRecord,
  withMember,
  withoutMember,
  type TextMap,
} from './textMap';

/** What a plain object does with the same writes: the behaviour a text map must show. */
function plainWith(map: Record<string, string>, name: string, text: string | undefined) {
  const next = { ...map };
  if (text === undefined) delete next[name];
  else
    Object.defineProperty(next, name, {
      value: text,
      writable: true,
      enumerable: true,
      configurable: true,
    });
  return next;
}

// Names that reach the prototype, sort before others (array indexes) or repeat often.
const name = fc.constantFrom(
  'a',
  'b',
  'c',
  '2025-03-14',
  '7',
  '12',
  '__proto__',
  'constructor',
  'toJSON',
);
const write = fc.tuple(name, fc.option(fc.constantFrom('x', 'y', ''), { nil: undefined }));

function apply(map: TextMap, [member, text]: [string, string | undefined]): TextMap {
  return text === undefined ? withoutMember(map, member) : withMember(map, member, text);
}

describe('a text map behaves as a plain object', () => {
  test('any sequence of writes gives the members, order and JSON form of a plain object', () => {
    fc.assert(
      fc.property(
        fc.dictionary(name, fc.string({ maxLength: 3 }), { maxKeys: 5 }),
        fc.array(write, { maxLength: 80 }),
        (start, writes) => {
          let map: TextMap = { ...start };
          let plain: Record<string, string> = { ...start };
          const versions: [TextMap, string][] = [];
          for (const step of writes) {
            map = apply(map, step);
            plain = plainWith(plain, step[0], step[1]);
            versions.push([map, JSON.stringify(plain)]);
          }
          expect(Object.keys(map)).toEqual(Object.keys(plain));
          expect(memberNames(map)).toEqual(Object.keys(plain));
          expect(memberEntries(map)).toEqual(Object.entries(plain));
          expect(map).toEqual(plain);
          expect(Object.getPrototypeOf(map)).toBe(Object.prototype);
          // Every earlier version still reads as it did: writes never change a map.
          for (const [version, json] of versions) expect(JSON.stringify(version)).toBe(json);
        },
      ),
      { numRuns: 200 },
    );
  }, 30_000);

  test('reads by name answer like own members of a plain object', () => {
    const map = withMember(
      withMember(textMapFromEntries([['a', 'x']]), '__proto__', 'p'),
      'b',
      'y',
    );
    expect(Object.hasOwn(map, '__proto__')).toBe(true);
    expect(map['__proto__']).toBe('p');
    expect('b' in map && !('toString' in {} && Object.hasOwn(map, 'toString'))).toBe(true);
    expect(memberText(map, 'toString')).toBeUndefined();
    expect(hasMember(map, 'constructor')).toBe(false);
    expect(map.constructor).toBe(Object);
    expect(Object.getOwnPropertyDescriptor(map, 'a')).toEqual({
      value: 'x',
      writable: true,
      enumerable: true,
      configurable: true,
    });
    expect(Object.entries({ ...map })).toEqual([
      ['a', 'x'],
      ['__proto__', 'p'],
      ['b', 'y'],
    ]);
    expect(Object.getPrototypeOf({ ...map })).toBe(Object.prototype);
  });

  test('a map refuses to be changed in place', () => {
    const map = withMember({}, 'a', 'x') as Record<string, string>;
    expect(() => {
      map.a = 'y';
    }).toThrow(TypeError);
    expect(() => delete map.a).toThrow(TypeError);
    expect(() => {
      Object.setPrototypeOf(map, null);
    }).toThrow(TypeError);
    expect(map).toEqual({ a: 'x' });
  });

  test('a write that changes nothing gives the same map', () => {
    const map = withMember({}, 'a', 'x');
    expect(withMember(map, 'a', 'x')).toBe(map);
    expect(withoutMember(map, 'b')).toBe(map);
  });

  test('a plain object written from is copied, so changing it later changes no map', () => {
    const plain: Record<string, string> = { a: 'x' };
    const map = withMember(plain, 'b', 'y');
    plain.a = 'changed';
    expect(map).toEqual({ a: 'x', b: 'y' });
    expect(textMapRecord(plain)).toBe(plain);
  });

  test('many writes of different names are folded without changing what the map reads', () => {
    let map: TextMap = {};
    const plain: Record<string, string> = {};
    for (let i = 0; i < 200; i++) {
      map = withMember(map, `day${i % 70}`, `t${i}`);
      plain[`day${i % 70}`] = `t${i}`;
      if (i % 9 === 0) {
        map = withoutMember(map, `day${i % 50}`);
        delete plain[`day${i % 50}`];
      }
    }
    expect(Object.keys(map)).toEqual(Object.keys(plain));
    expect(map).toEqual(plain);
  });
});

describe('differingNames', () => {
  test('names the members whose texts differ, for related and unrelated maps alike', () => {
    fc.assert(
      fc.property(
        fc.dictionary(name, fc.constantFrom('x', 'y'), { maxKeys: 5 }),
        fc.array(write, { maxLength: 20 }),
        fc.array(write, { maxLength: 20 }),
        (start, left, right) => {
          const base = textMapFromEntries(Object.entries(start));
          const a = left.reduce(apply, base);
          const b = right.reduce(apply, base);
          const expected = [...new Set([...Object.keys(a), ...Object.keys(b)])].filter(
            (member) => memberText(a, member) !== memberText(b, member),
          );
          expect(differingNames(a, b).sort()).toEqual(expected.sort());
          expect(differingNames(a, { ...b }).sort()).toEqual(expected.sort());
        },
      ),
    );
  }, 30_000);
});
