/**
 * Speed of the folder and Markdown formats on a ten-year journal: 3,650 days, 50 notebooks and
 * several thousand filed keys. Prints median and 99th percentile of
 * - `stateToFiles` + `diffFiles` after one changed day (the write-behind's work per save),
 * - `stateToFiles` alone, and `filesToState` of the whole folder (the start-up load),
 * - the export (`journalToMarkdown`) and the import (`markdownToState`) of the whole journal.
 * Run with `npx tsx bench/folder.ts`.
 */
import { availableParallelism, loadavg } from 'node:os';
import { applyJournal, type JournalState } from '../model/state';
import { diffFiles, filesToState, stateToFiles } from '../store/folder';
import { journalToMarkdown, markdownToState } from '../store/markdown';
import { tenYearJournal } from './tenYearJournal';

function percentile(sorted: readonly number[], fraction: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))] ?? Number.NaN;
}

/**
 * Times `work` on the input `prepare` gives for each run (preparing is not timed) and prints the
 * median and 99th percentile of the elapsed time, and the median of the process's processor
 * time, which stays near the cost on an idle machine when other processes make the clock noisy.
 */
function measure<T>(
  name: string,
  runs: number,
  prepare: (run: number) => T,
  work: (input: T) => number,
): void {
  for (let i = 0; i < 5; i++) sink += work(prepare(i)); // warm-up
  const elapsed: number[] = [];
  const processor: number[] = [];
  for (let run = 0; run < runs; run++) {
    const input = prepare(run);
    const cpuStart = process.cpuUsage();
    const start = performance.now();
    sink += work(input);
    elapsed.push(performance.now() - start);
    const cpu = process.cpuUsage(cpuStart);
    processor.push((cpu.user + cpu.system) / 1000);
  }
  elapsed.sort((a, b) => a - b);
  processor.sort((a, b) => a - b);
  const figure = (ms: number) => ms.toFixed(2).padStart(8);
  console.log(
    `${name.padEnd(42)} median ${figure(percentile(elapsed, 0.5))} ms   p99 ${figure(percentile(elapsed, 0.99))} ms   processor median ${figure(percentile(processor, 0.5))} ms`,
  );
}

let sink = 0;
const journal = tenYearJournal();
const document = journalToMarkdown(journal);
const folderBytes = Object.values(stateToFiles(journal)).reduce(
  (sum, text) => sum + text.length,
  0,
);
console.log(
  `journal: ${Object.keys(journal.journals).length} days, ${Object.keys(journal.notebooks).length} notebooks, ` +
    `${journal.filed.length} filed keys, ${(folderBytes / 1e6).toFixed(1)} M characters in the folder, ` +
    `${(document.length / 1e6).toFixed(1)} M characters exported`,
);

console.log(
  `load average ${loadavg()
    .map((load) => load.toFixed(1))
    .join(' ')} on ${availableParallelism()} cores`,
);

// Each run types one character into a different day, as the write-behind then sees it.
const dates = Object.keys(journal.journals);
const typedInto = (run: number): JournalState => {
  const date = dates[(run * 37) % dates.length] ?? '';
  return applyJournal(journal, date, `${journal.journals[date] ?? ''}x`);
};
measure('stateToFiles + diffFiles, one changed day', 300, typedInto, (next) => {
  const diff = diffFiles(journal, next);
  return Object.keys(diff.writes).length + diff.removes.length;
});
measure(
  'stateToFiles, whole journal',
  100,
  typedInto,
  (next) => Object.keys(stateToFiles(next)).length,
);
const folder = stateToFiles(journal);
measure(
  'filesToState, whole folder',
  30,
  () => folder,
  (files) => {
    return Object.keys(filesToState(files).state.journals).length;
  },
);
measure(
  'export (journalToMarkdown)',
  50,
  () => journal,
  (state) => journalToMarkdown(state).length,
);
measure(
  'import (markdownToState)',
  30,
  () => document,
  (text) => markdownToState(text)?.filed.length ?? 0,
);
if (sink < 0) console.log(sink);
