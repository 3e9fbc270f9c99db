// The cost of sharing the journal folder with other programs, in the real program on the
// ten-year journal: a keystroke on today's page, the write-behind that follows it (with the
// versions it expects), the program's own write coming back through the folder watch, an outside
// change brought in, and reading the whole folder with its versions at start.
//
//   xvfb-run -a -s "-screen 0 1280x900x24" npx tsx bench/sharedFolder.ts
//
// Needs the host built (cmake --build build). Every figure is timed inside the page.
import { rm, writeFile } from 'node:fs/promises';
import { cpus, loadavg } from 'node:os';
import path from 'node:path';
import { todayKey } from '../model/calendar';
import { stateToFiles } from '../store/folder';
import { makeRememberedJournal, startDesktop, type Desktop } from '../tests/desktop/harness';
import { tenYearJournal } from './tenYearJournal';

const ROUNDS = 20;

/** Runs the script (an async function body with `store`, `host` and `dir`) in the page. */
async function inPage<T>(desktop: Desktop, body: string, args: unknown[] = []): Promise<T> {
  const result = await desktop.driver.executeAsyncScript<{ value: T } | { error: string }>(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     const { store } = window.__dovrelStore;
     const dir = store.getDataDir();
     const invoke = window.__dovrel.invoke;
     (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: String(e) }));`,
    ...args,
  );
  if ('error' in result) throw new Error(result.error);
  return result.value;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

async function main(): Promise<void> {
  const journal = tenYearJournal();
  const remembered = await makeRememberedJournal({ ...stateToFiles(journal) }, 'dovrel-bench-');
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: remembered.config } });
  try {
    await desktop.driver.manage().setTimeouts({ script: 600_000 });
    await desktop.driver.wait(
      () =>
        desktop.driver.executeScript<boolean>('return !!window.__dovrelStore?.store.getDataDir()'),
      60_000,
    );
    const today = todayKey();

    // A keystroke: the store's part of typing one character (filing and publishing included).
    const keystroke = await inPage<number[]>(
      desktop,
      `const times = [];
       let text = store.getState().journals[args[0]] ?? '';
       const all = performance.now();
       for (let i = 0; i < 200; i++) {
         text += 'x';
         const start = performance.now();
         store.saveJournal(args[0], text);
         times.push(performance.now() - start);
       }
       // The web view's clock counts whole milliseconds: the mean over all keys is finer.
       times.push((performance.now() - all) / 200);
       await store.flushPersist();
       return times;`,
      [today],
    );

    // The write-behind of one changed day: diff, write_files with expectations, and then the
    // program's own write coming back through the watch (one read_files, passed over).
    const writeBehind: number[] = [];
    const echo: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      const [write, back] = await inPage<[number, number]>(
        desktop,
        `const text = (store.getState().journals[args[0]] ?? '') + 'y';
         store.saveJournal(args[0], text);
         let start = performance.now();
         await store.flushPersist();
         const write = performance.now() - start;
         // A build without the watch (for comparison) has nothing coming back.
         if (!store.receiveOutsideChanges) return [write, NaN];
         start = performance.now();
         await store.receiveOutsideChanges(dir, ['journals/' + args[0] + '.md']);
         return [write, performance.now() - start];`,
        [today],
      );
      writeBehind.push(write);
      echo.push(back);
    }

    // An outside change to an old day brought in (read, merge, state rebuilt, published).
    const incoming: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      const file = path.join(remembered.journal, 'journals/2019-06-01.md');
      await writeFile(file, `changed outside ${i}\n`);
      incoming.push(
        await inPage<number>(
          desktop,
          `const start = performance.now();
           await store.receiveOutsideChanges?.(dir, ['journals/2019-06-01.md']);
           return performance.now() - start;`,
        ),
      );
    }

    // Reading the whole folder, versions included, as at start.
    const readTree: number[] = [];
    for (let i = 0; i < 5; i++) {
      readTree.push(
        await inPage<number>(
          desktop,
          `const start = performance.now();
           await invoke('read_tree', { root: dir });
           return performance.now() - start;`,
        ),
      );
    }

    const ms = (value: number) => `${value.toFixed(2)} ms`;
    // Figures on a busy machine run long: the load they were taken under goes with them.
    const load = loadavg()
      .map((value) => value.toFixed(2))
      .join(' ');
    console.log(`load average ${load} (1, 5, 15 min) on ${cpus().length} cores`);
    console.log(`ten-year journal: ${Object.keys(stateToFiles(journal)).length} files`);
    const keystrokeMean = keystroke.pop()!;
    console.log(
      `keystroke (store, median of 200): ${ms(median(keystroke))}, mean ${keystrokeMean.toFixed(3)} ms`,
    );
    console.log(
      `write-behind of one day with expectations (median of ${ROUNDS}): ${ms(median(writeBehind))}`,
    );
    console.log(
      `own write coming back through the watch (median of ${ROUNDS}): ${ms(median(echo))}`,
    );
    console.log(
      `outside change of one old day brought in (median of ${ROUNDS}): ${ms(median(incoming))}`,
    );
    console.log(`read_tree with versions (median of 5): ${ms(median(readTree))}`);
  } finally {
    await desktop.stop();
    await rm(remembered.root, { recursive: true, force: true });
  }
}

await main();
