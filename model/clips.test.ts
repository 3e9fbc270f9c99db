import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import {
  type FiledKey,
  clipAtCaret,
  closedClips,
  countKey,
  filedClipStarts,
  filedClipsOfDay,
  findClips,
  findSlashTrigger,
  keywordSet,
  makeFiledKey,
  normalizeClipText,
  openClip,
  scanClipTokens,
  type Clip,
} from './clips';
import { isBlank, MAX_SLUG_LENGTH, normalizeSlug, SLUG_PATTERN, slugLength } from './state';

const KEYWORDS = ['idea', 'work'];
const DAY = '2025-03-14';
const LONG_SLUG = 'a'.repeat(49);

/** The clips of a text as slug, text and whether each is closed or open. */
function describeClips(text: string): [string, string, 'closed' | 'open' | 'neither'][] {
  const closed = closedClips(text, KEYWORDS);
  const open = openClip(text, KEYWORDS);
  return findClips(text, KEYWORDS).map((clip) => [
    clip.slug,
    clip.text,
    closed.some((c) => c.tokenStart === clip.tokenStart)
      ? 'closed'
      : open?.tokenStart === clip.tokenStart
        ? 'open'
        : 'neither',
  ]);
}

describe('findClips', () => {
  test.each([
    ['a token with nothing after it', '/idea', []],
    ['a token and a space', '/idea ', [['idea', '', 'neither']]],
    ['an open clip', '/idea x', [['idea', 'x', 'open']]],
    ['a closed clip', '/idea x\n', [['idea', 'x', 'closed']]],
    ['a capitalised token', '/IDEA x\n', [['idea', 'x', 'closed']]],
    ['a token in mid-line', 'see /idea x', []],
    ['a hyphen after the slug', '/idea- x', []],
    ['a longer unregistered slug', '/idea-x y', []],
    ['a slash after the slug', '/idea/x', [['idea', '/x', 'open']]],
    ['a full stop after the slug', '/idea.x\n', [['idea', '.x', 'closed']]],
    ['a slug of 49 characters', `/${LONG_SLUG} x`, []],
    ['an unregistered keyword', '/misc x\n', []],
    ['a token not at a line start', 'x\n  a /idea b', []],
    ['an empty line ends a clip', '/idea a\n  b\n\n  c', [['idea', 'a\nb', 'closed']]],
    ['a line of blanks inside stays empty', '/idea a\n  \n  b', [['idea', 'a\n\nb', 'open']]],
    ['an unindented line ends a clip', '/idea a\nb', [['idea', 'a', 'closed']]],
    [
      'an indented registered token starts its own clip',
      '/idea a\n  /work b',
      [
        ['idea', 'a', 'closed'],
        ['work', 'b', 'open'],
      ],
    ],
    [
      'an indented unregistered token continues a clip',
      '/idea a\n  /misc b',
      [['idea', 'a\n/misc b', 'open']],
    ],
    [
      'an indented over-long token continues a clip',
      `/idea a\n\t/${LONG_SLUG} b\n`,
      [['idea', `a\n/${LONG_SLUG} b`, 'closed']],
    ],
    ['nothing after the token line', '/idea\n  buy', [['idea', '\nbuy', 'open']]],
    ['a final line of blanks', '/idea a\n  ', [['idea', 'a', 'open']]],
    ['a final line feed after a continuation', '/idea a\n  b\n', [['idea', 'a\nb', 'closed']]],
    ['only blank lines under a token', '/idea \n  \n\t\n', [['idea', '', 'neither']]],
    [
      'two identical clips',
      '/idea x\n/idea x\n',
      [
        ['idea', 'x', 'closed'],
        ['idea', 'x', 'closed'],
      ],
    ],
    ['a carriage return is ordinary text', '/idea a\r\n  b\r\n', [['idea', 'a\r\nb\r', 'closed']]],
  ])('%s', (_, text, expected) => {
    expect(describeClips(text)).toEqual(expected);
  });

  test.each<[string, string, Partial<Clip>]>([
    [
      '/Idea x\n',
      'capitals',
      { slug: 'idea', tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 7 },
    ],
    [' \t/idea x', 'indentation', { tokenStart: 2, tokenEnd: 7, contentStart: 8, contentEnd: 9 }],
    ['/idea/x', 'no blank after the slug', { contentStart: 5, contentEnd: 7 }],
    ['/idea\n  buy', 'nothing after the token', { tokenEnd: 5, contentStart: 5, contentEnd: 11 }],
    ['/idea  \t\nx', 'only blanks after the token', { contentStart: 8, contentEnd: 8 }],
    ['/idea a\n  ', 'a final blank line', { contentStart: 6, contentEnd: 10 }],
    ['x\n/idea a\n\n', 'a clip after text', { tokenStart: 2, contentEnd: 9 }],
  ])('offsets of %j (%s)', (text, _, fields) => {
    expect(findClips(text, KEYWORDS)[0]).toMatchObject(fields);
  });

  test('the keyword list is normalised and invalid names ignored', () => {
    expect([...keywordSet([' /Idea', 'work', 'my notes', ''])]).toEqual(['idea', 'work']);
    expect(findClips('/idea x', ['/IDEA'])).toHaveLength(1);
    expect(findClips('/idea x', [])).toEqual([]);
  });

  test('fields come in their fixed order', () => {
    expect(Object.keys(findClips('/idea x', KEYWORDS)[0] ?? {})).toEqual([
      'slug',
      'text',
      'tokenStart',
      'tokenEnd',
      'contentStart',
      'contentEnd',
    ]);
  });
});

describe('clips of keywords in other scripts', () => {
  const keywords = ['идея', 'idée', '日記', 'विचार', 'work-日誌'];
  test.each([
    ['/идея купить лампу\n', { slug: 'идея', text: 'купить лампу', tokenEnd: 5, contentStart: 6 }],
    ['/ИДЕЯ Лампа\n', { slug: 'идея', text: 'Лампа', tokenEnd: 5, contentStart: 6 }],
    // A decomposed spelling is the same keyword; the token spans what was written.
    ['/ide\u0301e x\n', { slug: 'idée', text: 'x', tokenEnd: 6, contentStart: 7 }],
    ['/日記 晴れ\n', { slug: '日記', text: '晴れ', tokenEnd: 3, contentStart: 4 }],
    ['/विचार नया\n', { slug: 'विचार', text: 'नया', tokenEnd: 6, contentStart: 7 }],
    ['/work-日誌 a\n  b\n', { slug: 'work-日誌', text: 'a\nb', tokenEnd: 8, contentStart: 9 }],
  ])('%j', (text, clip) => {
    expect(findClips(text, keywords)).toEqual([
      expect.objectContaining({ ...clip, tokenStart: 0, contentEnd: text.trimEnd().length }),
    ]);
  });

  test.each([
    ['a longer slug of other letters', '/идеяx a\n'],
    ['a mark right after the hyphen', '/work-\u0301日誌 a\n'],
    ['nothing after the slug', '/идея'],
    ['in mid-line', 'x /идея a\n'],
  ])('no clip: %s', (_, text) => {
    expect(findClips(text, keywords)).toEqual([]);
  });
});

describe('scanClipTokens', () => {
  test('finds every token at a line start, registered or not', () => {
    const text = '/idea a\n  /Misc-2 b\nx /work c\n/work\n/a--b x\n/z';
    expect(scanClipTokens(text)).toEqual([
      { slug: 'idea', tokenStart: 0, tokenEnd: 5 },
      { slug: 'misc-2', tokenStart: 10, tokenEnd: 17 },
      { slug: 'work', tokenStart: 30, tokenEnd: 35 },
    ]);
  });

  test('a slug of 48 characters is a token and one of 49 is not', () => {
    expect(scanClipTokens(`/${'a'.repeat(48)} `)).toHaveLength(1);
    expect(scanClipTokens(`/${LONG_SLUG} `)).toEqual([]);
  });

  // The scanner must accept exactly the tokens of the token expression, searched repeatedly.
  const tokenExpression = new RegExp(
    `(^|\\n)([ \\t]*)\\/(${SLUG_PATTERN})(?=[^\\p{L}\\p{M}\\p{Nd}-])`,
    'gu',
  );
  function tokensByExpression(text: string) {
    return [...text.matchAll(tokenExpression)]
      .filter((m) => slugLength(normalizeSlug(m[3] ?? '')) <= MAX_SLUG_LENGTH)
      .map((m) => {
        const tokenStart = m.index + (m[1] ?? '').length + (m[2] ?? '').length;
        const written = m[3] ?? '';
        return {
          slug: normalizeSlug(written),
          tokenStart,
          tokenEnd: tokenStart + 1 + written.length,
        };
      });
  }

  test('agrees with the token expression on any text', () => {
    const piece = fc.constantFrom(
      '/',
      '\n',
      ' ',
      '\t',
      '-',
      'a',
      'Z',
      '9',
      '.',
      '/idea',
      '/a-b',
      'x',
      'é',
      'e\u0301',
      '\u0301',
      'Ж',
      '日',
      '٣',
      'İ',
      '😀',
      '𝐀',
      '\ud800',
      '/идея',
    );
    const text = fc.oneof(
      fc.array(piece, { maxLength: 30 }).map((pieces) => pieces.join('')),
      fc.string({ maxLength: 20 }),
      fc.constantFrom(`/${'a'.repeat(48)} `, `/${LONG_SLUG} `, `\n /${LONG_SLUG}-b\n`),
    );
    fc.assert(
      fc.property(text, (t) => {
        expect(scanClipTokens(t)).toEqual(tokensByExpression(t));
      }),
      { numRuns: 1000 },
    );
  });
});

describe('normalizeClipText', () => {
  test.each([
    ['a  \t', 'a'],
    ['a\n\t  b \n', 'a\nb'],
    ['a\n  \n  b', 'a\n\nb'],
    ['a\n  \n\t\n', 'a'],
    ['\n  buy', '\nbuy'],
    ['  a', '  a'],
    ['', ''],
  ])('the content %j reads %j', (content, text) => {
    expect(normalizeClipText(`/idea ${content}`, 6, 6 + content.length)).toBe(text);
  });
  // The clip text by its definition: split at line feeds, trim blanks, join, drop final feeds.
  function byDefinition(content: string): string {
    const [first = '', ...rest] = content.split('\n');
    const lines = [
      first.replace(/[ \t]+$/, ''),
      ...rest.map((l) => l.replace(/^[ \t]+/, '').replace(/[ \t]+$/, '')),
    ];
    return lines.join('\n').replace(/\n+$/, '');
  }

  test('agrees with its definition on any content', () => {
    const content = fc
      .array(fc.constantFrom(' ', '\t', '\n', 'a', 'b c', '\r'), { maxLength: 14 })
      .map((parts) => parts.join(''));
    fc.assert(
      fc.property(content, fc.constantFrom('', 'x\n', 'tail'), (body, after) => {
        const text = `/idea ${body}${after}`;
        expect(normalizeClipText(text, 6, 6 + body.length)).toBe(byDefinition(body));
      }),
      { numRuns: 600 },
    );
  });
});

describe('clipAtCaret and findSlashTrigger', () => {
  const text = 'x\n/idea a\n  b\n\n/work ';
  test.each([
    [0, null],
    [2, 'idea'],
    [9, 'idea'],
    [13, 'idea'],
    [14, null],
    [15, 'work'],
    [21, 'work'],
    [-5, null],
    [99, 'work'],
  ])('the caret at %i is in the clip of %s', (caret, slug) => {
    expect(clipAtCaret(text, caret, KEYWORDS)?.slug ?? null).toBe(slug);
  });

  test.each([
    ['see /idea x', 9, { slashIndex: 4, query: 'idea' }],
    ['/', 1, { slashIndex: 0, query: '' }],
    ['a\n\t/wo', 6, { slashIndex: 3, query: 'wo' }],
    ['/idea-', 6, { slashIndex: 0, query: 'idea-' }],
    ['/idea x', 5, { slashIndex: 0, query: 'idea' }],
    ['/idea', 99, { slashIndex: 0, query: 'idea' }],
    [`/${'a'.repeat(48)}`, 49, { slashIndex: 0, query: 'a'.repeat(48) }],
    ['/idea', 0, null],
    ['a/b', 3, null],
    ['idea', 4, null],
    ['/idea x', 7, null],
    [`/${LONG_SLUG}`, 50, null],
    ['x./idea', 7, null],
    ['заметка /иде', 12, { slashIndex: 8, query: 'иде' }],
    ['/𝐀𝐁', 5, { slashIndex: 0, query: '𝐀𝐁' }],
    [`/${'𝐀'.repeat(48)}`, 97, { slashIndex: 0, query: '𝐀'.repeat(48) }],
    [`/${'𝐀'.repeat(49)}`, 99, null],
    ['a/日', 3, null],
  ])('findSlashTrigger(%j, %i)', (t, caret, trigger) => {
    expect(findSlashTrigger(t, caret)).toEqual(trigger);
  });
});

describe('filed keys', () => {
  test('a key holds date, slug and text on three lines', () => {
    expect(makeFiledKey(DAY, 'idea', 'buy\na lamp')).toBe('2025-03-14\nidea\nbuy\na lamp');
  });

  test('filedClipsOfDay reads the keys of that day only, in order', () => {
    const filed = [
      makeFiledKey(DAY, 'idea', 'a\nb'),
      makeFiledKey('2025-03-15', 'idea', 'c'),
      // Stored keys are taken as they are, also those of no clip.
      '2025-03-14\nidea' as FiledKey,
      '2025-03-1\nidea\nd' as FiledKey,
      makeFiledKey(DAY, 'work', ''),
      makeFiledKey(DAY, 'idea', 'a\nb'),
    ];
    expect(filedClipsOfDay(filed, DAY)).toEqual([
      { slug: 'idea', text: 'a\nb' },
      { slug: 'work', text: '' },
      { slug: 'idea', text: 'a\nb' },
    ]);
    expect(countKey(filed, makeFiledKey(DAY, 'idea', 'a\nb'))).toBe(2);
  });

  const twoClips = '/idea x\n/idea x\n/work \n/work y';
  const key = makeFiledKey(DAY, 'idea', 'x');
  const open = makeFiledKey(DAY, 'work', 'y');
  test.each([
    ['one key marks only the first of two identical clips', [key], [0]],
    ['two keys mark both', [key, key], [0, 8]],
    ['a key of another day marks nothing', [makeFiledKey('2025-03-15', 'idea', 'x')], []],
    ['the open clip is marked when filed', [open, key], [0, 23]],
    ['a blank clip is never marked', [makeFiledKey(DAY, 'work', '')], []],
  ])('filedClipStarts: %s', (_, filed, starts) => {
    const clips = findClips(twoClips, KEYWORDS);
    expect([...filedClipStarts(DAY, clips, filed)].sort((a, b) => a - b)).toEqual(starts);
  });
});

describe('clip invariants', () => {
  // Day texts made of lines that lean towards the grammar: tokens, indentation, blank lines.
  const line = fc.oneof(
    fc.constantFrom('/idea', '/work', '/Idea', '/misc', '/idea-x', '/idea/', '/id', ''),
    fc.constantFrom('  ', '\t', ' /work', '\t/idea', '  text', 'text', '/'),
    fc.string({ maxLength: 4 }),
  );
  const lineText = fc
    .array(fc.tuple(line, fc.constantFrom('', ' ', ' a', '\t b ', 'x')), { maxLength: 8 })
    .map((parts) => parts.map(([head, tail]) => head + tail))
    .map((lines) => lines.join('\n'));
  const dayText = fc.tuple(lineText, fc.constantFrom('', '\n', '\n\n', ' ')).map(([a, b]) => a + b);

  test('clips are ordered, never overlap and have consistent offsets', () => {
    fc.assert(
      fc.property(dayText, (text) => {
        const clips = findClips(text, KEYWORDS);
        let previousEnd = -1;
        for (const clip of clips) {
          expect(clip.tokenStart).toBeLessThan(clip.tokenEnd);
          expect(clip.tokenEnd).toBeLessThanOrEqual(clip.contentStart);
          expect(clip.contentStart).toBeLessThanOrEqual(clip.contentEnd);
          expect(clip.contentEnd).toBeLessThanOrEqual(text.length);
          expect(text.slice(clip.tokenStart + 1, clip.tokenEnd).toLowerCase()).toBe(clip.slug);
          if (previousEnd >= 0) {
            expect(text.slice(previousEnd, clip.tokenStart)).toContain('\n');
          }
          previousEnd = clip.contentEnd;
        }
        const open = openClip(text, KEYWORDS);
        const closed = closedClips(text, KEYWORDS);
        expect(closed.every((clip) => clip.contentEnd < text.length && !isBlank(clip.text))).toBe(
          true,
        );
        if (open) expect(open).toEqual(clips.at(-1));
      }),
      { numRuns: 1200 },
    );
  });
});
