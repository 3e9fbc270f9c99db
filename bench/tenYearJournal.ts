/**
 * The ten-year journal the benchmarks measure: 3,650 days of a few paragraphs each with clips in
 * about a third of them, 50 notebooks whose entries and filed keys match those clips. Always the
 * same journal (a fixed pseudo-random source), from 1 January 2016 to 28 December 2025.
 */
import { closedClips, makeFiledKey, type FiledKey } from '../model/clips';
import { emptyState, type JournalState } from '../model/state';

export const DAYS = 3650;
export const NOTEBOOKS = 50;

/** A small deterministic random source, so every run measures the same journal. */
function randomSource(seed: number): () => number {
  let value = seed;
  return () => {
    value = (value * 1103515245 + 12345) % 2147483648;
    return value / 2147483648;
  };
}

const WORDS = 'the a lamp walk river call mother buy read book train late early coffee garden rain'
  .split(' ')
  .concat(['idée', 'Straße', '日記']);

function sentence(random: () => number, words: number): string {
  const picked: string[] = [];
  for (let i = 0; i < words; i++) picked.push(WORDS[Math.floor(random() * WORDS.length)] ?? 'x');
  return picked.join(' ');
}

function dateKeyOf(index: number): string {
  return new Date(Date.UTC(2016, 0, 1) + index * 86_400_000).toISOString().slice(0, 10);
}

/** A ten-year journal whose filed keys and notebook entries match the clips of its days. */
export function tenYearJournal(): JournalState {
  const random = randomSource(7);
  const keywords = Array.from({ length: NOTEBOOKS }, (_, i) => `keyword-${i}`);
  const journals: Record<string, string> = {};
  const entries: string[][] = keywords.map(() => []);
  const filed: FiledKey[] = [];
  for (let day = 0; day < DAYS; day++) {
    const date = dateKeyOf(day);
    const lines: string[] = [];
    const paragraphs = 2 + Math.floor(random() * 4);
    for (let p = 0; p < paragraphs; p++) {
      lines.push(sentence(random, 10 + Math.floor(random() * 30)), '');
      if (random() < 0.35) {
        const k = Math.floor(random() * NOTEBOOKS);
        lines.push(`/${keywords[k]} ${sentence(random, 6)}`, `  ${sentence(random, 8)}`, '');
      }
    }
    const text = lines.join('\n');
    journals[date] = text;
    for (const clip of closedClips(text, keywords)) {
      filed.push(makeFiledKey(date, clip.slug, clip.text));
      entries[keywords.indexOf(clip.slug)]?.push(`${date} — ${clip.text}\n`);
    }
  }
  const notebooks = Object.fromEntries(
    keywords.map((slug, i) => [slug, (entries[i] ?? []).join('')]),
  );
  return { ...emptyState(), journals, keywords, notebooks, filed };
}
