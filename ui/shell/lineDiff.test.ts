import { describe, expect, it } from 'vitest';
import { compareLines } from './lineDiff';

describe('compareLines', () => {
  it.each([
    ['equal texts', 'a\nb\n', 'a\nb\n', ['=a', '=b']],
    ['a changed line', 'a\nb\nc\n', 'a\nB\nc\n', ['=a', '-b', '+B', '=c']],
    ['lines added at the end', 'a\n', 'a\nb\nc\n', ['=a', '+b', '+c']],
    ['an emptied text', 'a\n', '', ['-a']],
    ['a last line without a line feed', 'a\nb', 'a\nb\n', ['=a', '-b', '+b']],
  ])('%s', (_name, older, newer, expected) => {
    const sign = { same: '=', old: '-', new: '+' } as const;
    expect(compareLines(older, newer).map((line) => sign[line.kind] + line.text)).toEqual(expected);
  });
});
