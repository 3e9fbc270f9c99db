// Keystroke and commit figures of the journal model on a large journal.
// Run: npx tsx bench/model.ts
import { availableParallelism, loadavg } from 'node:os';
import { addDays } from '../model/calendar';
import { makeFiledKey, type FiledKey } from '../model/clips';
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
let random = randomSource(7);
const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
const phrase = (count: number) => Array.from({ length: count }, () => pick(WORDS)).join(' ');

interface Filing {
  filed: FiledKey[];
  entries: Map<string, string[]>;
}

function addFiled(filing: Filing, day: string, slug: string, text: string): void {
  filing.filed.push(makeFiledKey(day, slug, text));
  const list = filing.entries.get(slug) ?? [];
  list.push(formatEntry(day, text));
  filing.entries.set(slug, list);
}

/** A day of about `clips` × 100 bytes, all of its clips filed, ending with an open clip being written. */
function dayWithClips(filing: Filing, clips: number): string {
  const parts: string[] = [];
  for (let i = 0; i < clips; i++) {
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

/**
 * A journal whose today is a day with that many clips, with or without ten years before it. The
 * day is the same text either way; the older days' keys and entries come first, as they were filed.
 */
function buildJournal(clips: number, years: boolean): { state: JournalState; day: string } {
  random = randomSource(7);
  const today: Filing = { filed: [], entries: new Map() };
  const day = dayWithClips(today, clips);
  const filing: Filing = { filed: [], entries: new Map() };
  const journals = years ? tenYears(filing) : {};
  journals[TODAY] = day;
  filing.filed.push(...today.filed);
  for (const [slug, entries] of today.entries) {
    filing.entries.set(slug, [...(filing.entries.get(slug) ?? []), ...entries]);
  }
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

const load = () =>
  `load ${loadavg()
    .map((value) => value.toFixed(1))
    .join(' ')} on ${availableParallelism()} cores`;

/** A run of keys typed at one place of a day, as the store passes each edit, one key a step. */
class Typist {
  private previous: string;
  private step = 0;
  readonly samples: Sample[] = [];

  constructor(
    private state: JournalState,
    text: string,
    private readonly offset: number,
  ) {
    this.previous = text;
  }

  key(): void {
    const at = this.offset + this.step++;
    const next = this.previous.slice(0, at) + pick(['a', 'e', 'o', 's']) + this.previous.slice(at);
    const previous = this.previous;
    this.samples.push(
      timed(() => (this.state = applyJournalWithFiling(this.state, TODAY, previous, next))),
    );
    this.previous = next;
  }
}

function places(day: string): [string, number][] {
  return [
    ['at the end (open clip)', day.length],
    [
      'in the middle (free text)',
      day.indexOf('Some free text', day.length / 2) + 'Some free'.length,
    ],
    ['in the middle (inside a filed clip)', day.indexOf('\n/', day.length / 2) + 8],
  ];
}

const cpuMedian = (samples: Sample[]) => {
  const sorted = samples.map((s) => s.cpu).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
};

// The same day typed into a journal of that one day and into a ten-year journal, in turns of a
// block of keys each, so that the machine's load falls on both alike.
const RUNS = 500;
const BLOCK = 25;
for (const [size, clips] of [
  ['5 KB', 50],
  ['100 KB', 1000],
] as const) {
  const single = buildJournal(clips, false);
  const years = buildJournal(clips, true);
  console.log(
    `day of ${(years.day.length / 1024).toFixed(0)} KB with ${clips} filed clips; ten-year journal: ` +
      `${Object.keys(years.state.journals).length} days, ${years.state.filed.length} filed keys; ${load()}`,
  );
  for (const [place, offset] of places(years.day)) {
    const one = new Typist(single.state, single.day, offset);
    const ten = new Typist(years.state, years.day, offset);
    for (let block = 0; block < RUNS / BLOCK; block++) {
      for (let i = 0; i < BLOCK; i++) one.key();
      for (let i = 0; i < BLOCK; i++) ten.key();
    }
    // The first key of each block finds the model's memory of the last edit on the other
    // journal, as the first key after a switch of day does; the rest are typing.
    const typing = (samples: Sample[]) => samples.filter((_, i) => i >= BLOCK && i % BLOCK !== 0);
    const a = typing(one.samples);
    const b = typing(ten.samples);
    console.log(`  applyJournalWithFiling, ${size} day, key ${place}:`);
    console.log(`    one-day journal:  ${summary(a)}`);
    console.log(`    ten-year journal: ${summary(b)}`);
    console.log(
      `    ten-year / one-day (cpu medians): ${(cpuMedian(b) / cpuMedian(a)).toFixed(2)}; ${load()}`,
    );
  }
}

const { state, day } = buildJournal(1000, true);

// The floor under every keystroke: setting the big day's text in the map of 3,651 days.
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
console.log(`applyAllOpenClipFiling of the whole journal: ${summary(closes)}; ${load()}`);

// How fast this machine runs plain JavaScript, to compare figures taken on different machines.
const calibration = timed(() => {
  let sum = 0;
  for (let i = 0; i < 1e8; i++) sum += i & 7;
  if (sum < 0) console.log(sum);
});
console.log(`reference loop of 1e8 steps: ${calibration.cpu.toFixed(0)} ms cpu; ${load()}`);
