/**
 * The journal store through the real host: the start-up load of a prepared journal folder, the
 * write-behind reaching the disk, and a damaged sidecar's message.
 */
import { watch, type FSWatcher } from 'node:fs';
import { readFile, readdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { applyJournalWithFiling } from '../../model/filing';
import type { JournalState } from '../../model/state';
import { SIDECAR_NAME, stateToFiles } from '../../store/folder';
import { DAMAGED_SIDECAR_MESSAGE } from '../../store/lifecycle';
import type { JournalUi } from '../../store/store';
import { makeRememberedJournal, startDesktop, withTimeout, type Desktop } from './harness';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2024-05-01': 'first day\n', '2024-05-02': '/idea buy a lamp\n\nmore text\n' },
  keywords: ['idea', 'work-log'],
  notebooks: { idea: '2024-05-02 — buy a lamp\n', 'work-log': '' },
  filed: ['2024-05-02\nidea\nbuy a lamp'],
};

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/**
 * Starts the program with settings that name a journal folder holding `files`, and waits until
 * the start-up load has handed that folder to the store.
 */
async function startWithJournal(
  files: Record<string, string>,
): Promise<{ desktop: Desktop; journal: string }> {
  const { root, journal, config } = await makeRememberedJournal(
    files,
    'dovrel-store-',
    'My Journal',
  );
  cleanups.push(() => rm(root, { recursive: true, force: true }));

  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await withTimeout(
    desktop.driver.wait(
      () => ui(desktop).then((snapshot) => snapshot?.dataDir === journal),
      20_000,
    ),
    21_000,
    'the start-up load',
  );
  return { desktop, journal };
}

/** The store's snapshot, read through the hook the page offers under WebDriver. */
function ui(desktop: Desktop): Promise<JournalUi | null> {
  return desktop.driver.executeScript<JournalUi | null>(
    'return window.__dovrelStore ? window.__dovrelStore.store.getUi() : null',
  );
}

/** Every journal file of a folder, read from the disk. */
async function filesOnDisk(folder: string): Promise<Record<string, string>> {
  const files: Record<string, string> = {};
  const names = await readdir(folder, { recursive: true, withFileTypes: true });
  for (const entry of names) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    files[path.relative(folder, full).split(path.sep).join('/')] = await readFile(full, 'utf8');
  }
  return files;
}

/** Records, in order, which files of the folder were replaced or created. */
function watchFolder(folder: string): { events: string[]; close: () => void } {
  const events: string[] = [];
  const watchers: FSWatcher[] = [];
  for (const sub of ['', 'journals', 'notebooks']) {
    watchers.push(
      watch(path.join(folder, sub), (_kind, name) => {
        if (name !== null) events.push(sub === '' ? name : `${sub}/${name}`);
      }),
    );
  }
  return { events, close: () => watchers.forEach((watcher) => watcher.close()) };
}

describe('the store through the real host', () => {
  it('loads the remembered journal folder and shows it', async () => {
    const { desktop } = await startWithJournal({ ...stateToFiles(SAMPLE) });
    const snapshot = await ui(desktop);
    expect(snapshot?.state).toEqual(SAMPLE);
    expect(snapshot?.persistError).toBeNull();
    const notebooks = await desktop.driver.executeScript<string[]>(
      "return [...document.querySelectorAll('aside.rail .nav-item')].map((item) => item.textContent)",
    );
    expect(notebooks.join('\n')).toContain('work-log');
  });

  it('writes a change to the disk byte for byte after the write delay, sidecar last', async () => {
    const { desktop, journal } = await startWithJournal({ ...stateToFiles(SAMPLE) });
    const watcher = watchFolder(journal);
    cleanups.push(() => Promise.resolve(watcher.close()));
    const text = '/idea a new thought ✓ 日記\n\n/work-log call Åsa\n\n';

    // The change, then a look at the folder 100 ms later, while the write delay still runs:
    // the host answers commands in turn, so that look comes before any write.
    const early = await desktop.driver.executeAsyncScript<string[]>(
      `const [text, done] = arguments;
       window.__dovrelStore.operations.setBody('2024-05-03', text);
       setTimeout(() => {
         window.__dovrel.invoke('read_tree', { root: window.__dovrelStore.store.getDataDir() })
           .then((tree) => done(Object.keys(tree.files)), (error) => done(['failed: ' + error]));
       }, 100);`,
      text,
    );
    expect(early).not.toContain('journals/2024-05-03.md');

    const expected = stateToFiles(applyJournalWithFiling(SAMPLE, '2024-05-03', '', text));
    await withTimeout(
      desktop.driver.wait(async () => {
        const files = await filesOnDisk(journal);
        return files[SIDECAR_NAME] === expected[SIDECAR_NAME];
      }, 10_000),
      11_000,
      'the write reaching the disk',
    );
    expect(await filesOnDisk(journal)).toEqual(expected);
    expect((await ui(desktop))?.persistError).toBeNull();

    const last = (name: string) => watcher.events.lastIndexOf(name);
    expect(last('journals/2024-05-03.md')).toBeGreaterThanOrEqual(0);
    expect(last(SIDECAR_NAME)).toBeGreaterThan(last('journals/2024-05-03.md'));
    expect(last(SIDECAR_NAME)).toBeGreaterThan(last('notebooks/idea.md'));
    expect(last(SIDECAR_NAME)).toBeGreaterThan(last('notebooks/work-log.md'));
  });

  it('shows the message of a damaged sidecar and still loads days and notebooks', async () => {
    const { desktop } = await startWithJournal({
      ...stateToFiles(SAMPLE),
      [SIDECAR_NAME]: '{ "version": 2, "keywords": [',
    });
    const snapshot = await ui(desktop);
    expect(snapshot?.state).toEqual({ ...SAMPLE, keywords: [], filed: [] });
    expect(snapshot?.persistError).toBe(DAMAGED_SIDECAR_MESSAGE);
    const shown = await desktop.driver.executeScript<string | null>(
      "return document.querySelector('aside.rail .rail-error')?.textContent ?? null",
    );
    expect(shown).toContain(DAMAGED_SIDECAR_MESSAGE);
  });
});
