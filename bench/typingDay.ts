import { findClips, makeFiledKey, type FiledKey } from '../model/clips';

/** A long day for the typing benchmark, with its keywords and filed keys. */
export interface TypingDay {
  readonly date: string;
  readonly text: string;
  readonly keywords: readonly string[];
  readonly filed: readonly FiledKey[];
}

const KEYWORDS = ['idea', 'work-log', 'reading', 'plan'];
const WORDS = 'the a lamp river quiet morning paper ink garden letter window slowly bright'.split(
  ' ',
);

function sentence(seed: number, words: number): string {
  const out: string[] = [];
  for (let i = 0; i < words; i++)
    out.push(WORDS[(seed * 31 + i * 17 + (seed >> 3)) % WORDS.length]!);
  return out.join(' ');
}

/**
 * A day of about `size` characters holding `clips` clips of four keywords, each clip a first line
 * and one indented line, between paragraphs of plain writing; every clip is filed once, as it
 * would be after a day of writing.
 */
export function typingDay(size = 100_000, clips = 1000, date = '2025-03-14'): TypingDay {
  const parts: string[] = [];
  const perClip = Math.max(0, Math.floor(size / clips) - 1);
  for (let i = 0; i < clips; i++) {
    const keyword = KEYWORDS[i % KEYWORDS.length]!;
    const head = `/${keyword} ${sentence(i, 5)} ${i}`;
    const more = `  ${sentence(i + 7, 3)}`;
    let plain = sentence(i + 3, 12);
    const room = perClip - head.length - more.length - 3;
    while (plain.length < room) plain += ' ' + sentence(plain.length + i, 6);
    parts.push(plain.slice(0, Math.max(1, room)), head, more, '');
  }
  const text = parts.join('\n');
  const filed = findClips(text, KEYWORDS).map((clip) => makeFiledKey(date, clip.slug, clip.text));
  return { date, text, keywords: KEYWORDS, filed };
}
