// Keystroke and commit figures of the journal model on a large journal.
// Run: npx tsx bench/model.ts
import { addDays } from '../model/calendar';
import { makeFiledKey } from '../model/clips';
import {
  applyAllOpenClipFiling,
  applyJournalWithFiling,
  applyOpenClipFiling,
  formatEntry,
} from '../model/filing';
import { applyJournal, emptyState, type JournalState } from '../model/state';

const KEYWORDS = ['idea', 'work', 'reading', 'garden', 'health'];
const TODAY = '2025-03-14';
const WORDS = 'lamp bulb river stone paper window garden letter morning quiet table'.split(' ');

/** A deterministic pseudo-random source, so that every run measures the same journal. */
function randomSource(seed: number): () => number {
  let value = seed;
  return () => {
    value = (value * 1103515245 + 12345) % 2147483648;
    return value / 2147483648;
  };
}
const random = randomSource(7);
const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
const phrase = (count: number) => Array.from({ length: count }, () => pick(WORDS)).join(' ');

interface Filing {
  filed: string[];
  entries: Map<string, string[]>;
}

function addFiled(filing: Filing, day: string, slug: string, text: string): void {
  filing.filed.push(makeFiledKey(day, slug, text));
  const list = filing.entries.get(slug) ?? [];
  list.push(formatEntry(day, text));
  filing.entries.set(slug, list);
}

/** A day of about 100 KB with 1,000 clips, all filed, ending with an open clip being written. */
function bigDay(filing: Filing): string {
  const parts: string[] = [];
  for (let i = 0; i < 1000; i++) {
    const slug = KEYWORDS[i % KEYWORDS.length] as string;
    const text = `${phrase(6)} ${i}\n${phrase(4)}`;
    parts.push(`Some free text, ${phrase(2)}.\n/${slug} ${text.replace('\n', '\n  ')}\n\n`);
    addFiled(filing, TODAY, slug, text);
  }
  parts.push('/idea the clip being written');
  return parts.join('');
}

/** Ten years of days, each with a line of text and one or two filed clips. */
function tenYears(filing: Filing): Record<string, string> {
  const journals: Record<string, string> = {};
  let day = addDays(TODAY, -3650);
  for (let i = 0; i < 3650; i++) {
    const clips = 1 + (i % 2);
    let text = `${phrase(8)}\n`;
    for (let c = 0; c < clips; c++) {
      const slug = pick(KEYWORDS);
      const clip = phrase(5);
      text += `/${slug} ${clip}\n\n`;
      addFiled(filing, day, slug, clip);
    }
    journals[day] = text;
    day = addDays(day, 1);
  }
  return journals;
}

function buildJournal(): { state: JournalState; day: string } {
  const filing: Filing = { filed: [], entries: new Map() };
  const journals = tenYears(filing);
  const day = bigDay(filing);
  journals[TODAY] = day;
  const notebooks = Object.fromEntries(
    [...filing.entries].map(([slug, entries]) => [slug, entries.join('')]),
  );
  return {
    state: { ...emptyState(), keywords: KEYWORDS, journals, notebooks, filed: filing.filed },
    day,
  };
}

interface Sample {
  wall: number;
  cpu: number;
}

/** Times one call by the clock and by the processor time this process spent on it. */
function timed(run: () => void): Sample {
  const cpu = process.cpuUsage();
  const begin = performance.now();
  run();
  const wall = performance.now() - begin;
  const used = process.cpuUsage(cpu);
  return { wall, cpu: (used.user + used.system) / 1000 };
}

function quantiles(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return `median ${at(0.5).toFixed(3)} ms, p99 ${at(0.99).toFixed(3)} ms`;
}

// On a busy machine the clock also counts time other processes ran; processor time does not.
function summary(samples: Sample[]): string {
  return (
    `wall ${quantiles(samples.map((s) => s.wall))}; ` +
    `cpu ${quantiles(samples.map((s) => s.cpu))} (${samples.length} runs)`
  );
}

/** Types characters one at a time at the offset, as the store passes each edit, timing each. */
function typing(start: JournalState, text: string, offset: number, runs: number): Sample[] {
  let state = start;
  let previous = text;
  const samples: Sample[] = [];
  for (let i = 0; i < runs; i++) {
    const at = offset + i;
    const next = previous.slice(0, at) + pick(['a', 'e', 'o', 's']) + previous.slice(at);
    samples.push(timed(() => (state = applyJournalWithFiling(state, TODAY, previous, next))));
    previous = next;
  }
  return samples.slice(Math.floor(runs / 10));
}

const { state, day } = buildJournal();
const filedCount = state.filed.length;
console.log(
  `journal: ${Object.keys(state.journals).length} days, ${filedCount} filed keys, ` +
    `big day ${(day.length / 1024).toFixed(0)} KB, notebooks ` +
    `${(Object.values(state.notebooks).reduce((n, t) => n + t.length, 0) / 1024).toFixed(0)} KB`,
);

const middleFree = day.indexOf('Some free text', day.length / 2) + 'Some free'.length;
const middleClip = day.indexOf('\n/', day.length / 2) + 8;
const cases: [string, number][] = [
  ['keystroke at the end of the big day (open clip)', day.length],
  ['keystroke in the middle of the big day (free text)', middleFree],
  ['keystroke in the middle of the big day (inside a filed clip)', middleClip],
];
for (const [name, offset] of cases) {
  console.log(`applyJournalWithFiling, ${name}: ${summary(typing(state, day, offset, 600))}`);
}

// The floor under every keystroke: the new journal's map of days, a copy of 3,651 members.
let applied = state;
const journalOnly = Array.from({ length: 300 }, (_, i) =>
  timed(() => (applied = applyJournal(applied, TODAY, day + String(i)))),
);
console.log(`applyJournal alone (setting the big day's text): ${summary(journalOnly.slice(30))}`);

const commits = Array.from({ length: 30 }, () =>
  timed(() => applyOpenClipFiling(state, TODAY, day)),
);
console.log(`applyOpenClipFiling of the big day: ${summary(commits)}`);

const closes = Array.from({ length: 5 }, () => timed(() => applyAllOpenClipFiling(state)));
console.log(`applyAllOpenClipFiling of the whole journal: ${summary(closes)}`);

// How fast this machine runs plain JavaScript, to compare figures taken on different machines.
const calibration = timed(() => {
  let sum = 0;
  for (let i = 0; i < 1e8; i++) sum += i & 7;
  if (sum < 0) console.log(sum);
});
console.log(`reference loop of 1e8 steps: ${calibration.cpu.toFixed(0)} ms cpu`);
