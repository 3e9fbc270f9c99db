/**
 * History benchmark: the ten-year journal written in for a simulated year, through the page's
 * store over the test host, whose history keeps versions by the same rules as the program's
 * (an equal version once, thinning by age, the size limit). Each day gets three writing
 * sessions (morning, noon, evening) of five saves each, one of which files a clip into a
 * notebook; once a week an older day is edited. Prints what the history holds after the year and
 * how long keeping took.
 *
 *   npx tsx bench/history.ts
 */
import { stateToFiles } from '../store/folder';
import { createJournalStore } from '../store/store';
import { createFakeHost } from '../store/testing/fakeHost';
import { archiveBytes } from '../store/versionArchive';
import { NOTEBOOKS, tenYearJournal } from './tenYearJournal';

const DIR = '/home/user/Dovrel';
const HOUR = 60 * 60 * 1000;

async function main(): Promise<void> {
  const journal = tenYearJournal();
  const host = createFakeHost();
  host.addFolder(DIR, { ...stateToFiles(journal) });
  let now = new Date(2026, 0, 1, 8).getTime();
  host.clock = () => now;
  const store = createJournalStore({ host, storage: null, now: () => new Date(now) });
  store.setDataDir(DIR);
  store.hydrate(journal, { versions: host.versionsOf(DIR) });

  const pad = (n: number) => String(n).padStart(2, '0');
  const started = performance.now();
  let saves = 0;
  for (let day = 0; day < 365; day++) {
    const at = new Date(2026, 0, 1 + day);
    const date = `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
    for (const [session, hour] of [8, 13, 21].entries()) {
      now = new Date(2026, 0, 1 + day, hour).getTime();
      store.saveJournalCommit(date);
      for (let save = 0; save < 5; save++) {
        const text = store.getState().journals[date] ?? '';
        const clip =
          session === 1 && save === 4
            ? `/keyword-${day % NOTEBOOKS} a thought of day ${day}\n\n`
            : `session ${session} of day ${day}, words and more words ${save}.\n`;
        store.saveJournal(date, text + clip);
        await store.flushPersist();
        saves += 1;
        now += 60_000;
      }
    }
    if (day % 7 === 6) {
      const old = `20${pad(16 + (day % 10))}-0${1 + (day % 9)}-1${day % 10}`;
      now += HOUR;
      store.saveJournalCommit(old);
      store.saveJournal(old, `${store.getState().journals[old] ?? ''}an edit a year later\n`);
      await store.flushPersist();
      saves += 1;
    }
  }
  const ms = performance.now() - started;
  const archive = host.history.get(DIR);
  const files = Object.values(archive?.files ?? {});
  const versions = files.reduce((sum, list) => sum + list.length, 0);
  const bytes = archive === undefined ? 0 : archiveBytes(archive);
  console.log(`history after a simulated year of writing in the ten-year journal:`);
  console.log(`  ${saves} saves, ${versions} versions of ${files.length} files kept`);
  console.log(`  ${(bytes / (1024 * 1024)).toFixed(1)} MB of text (limit 200 MB)`);
  console.log(
    `  on disk with 4 KB blocks at most ${((bytes + versions * 4096) / (1024 * 1024)).toFixed(1)} MB`,
  );
  console.log(`  the whole year through the store: ${(ms / 1000).toFixed(1)} s`);
}

await main();
