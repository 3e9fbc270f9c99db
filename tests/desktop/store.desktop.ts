/**
 * The journal store through the real host: the start-up load of a prepared journal folder, the
 * write-behind reaching the disk, and a damaged sidecar's message.
 */
import { watch, type FSWatcher } from 'node:fs';
import { lstat, mkdir, readFile, readdir, rm, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { applyJournalWithFiling } from '../../model/filing';
import type { JournalState } from '../../model/state';
import { SIDECAR_NAME, stateToFiles } from '../../store/folder';
import { DAMAGED_SIDECAR_MESSAGE } from '../../store/lifecycle';
import { makeRememberedJournal, startDesktop, storeUi, withTimeout, type Desktop } from './harness';
import { makeFiledKey } from '../../model/clips';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2024-05-01': 'first day\n', '2024-05-02': '/idea buy a lamp\n\nmore text\n' },
  keywords: ['idea', 'work-log'],
  notebooks: { idea: '2024-05-02 — buy a lamp\n', 'work-log': '' },
  filed: [makeFiledKey('2024-05-02', 'idea', 'buy a lamp')],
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
  { quietMs = 0 }: { quietMs?: number } = {},
): Promise<{ desktop: Desktop; journal: string }> {
  const { root, journal, config } = await makeRememberedJournal(
    files,
    'dovrel-store-',
    'My Journal',
  );
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  // The host takes what it read ahead only from a folder that did not change for a while.
  if (quietMs > 0) await new Promise((done) => setTimeout(done, quietMs));

  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await withTimeout(
    desktop.driver.wait(
      () => storeUi(desktop).then((snapshot) => snapshot?.dataDir === journal),
      20_000,
    ),
    21_000,
    'the start-up load',
  );
  return { desktop, journal };
}

/**
 * Every journal file of a folder, read from the disk: the sidecar and the Markdown files of
 * "journals" and "notebooks". The host's temporary and backup companions are not journal files,
 * and one may vanish between the listing and the read while the host is writing: such a file is
 * simply not there.
 */
async function filesOnDisk(folder: string): Promise<Record<string, string>> {
  const files: Record<string, string> = {};
  const candidates = [SIDECAR_NAME];
  for (const sub of ['journals', 'notebooks']) {
    const names = await readdir(path.join(folder, sub)).catch(ignoreMissing([] as string[]));
    candidates.push(
      ...names.filter((name) => name.endsWith('.md')).map((name) => `${sub}/${name}`),
    );
  }
  for (const name of candidates) {
    const text = await readFile(path.join(folder, name), 'utf8').catch(ignoreMissing(null));
    if (text !== null) files[name] = text;
  }
  return files;
}

/** A rejection handler that answers `fallback` for a file that is not there and rethrows the rest. */
function ignoreMissing<T>(fallback: T): (error: NodeJS.ErrnoException) => T {
  return (error) => {
    if (error.code === 'ENOENT') return fallback;
    throw error;
  };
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
  it('loads the remembered journal folder and shows it, also after a reload of the page', async () => {
    // Text that must pass whole through each way the folder reaches the page.
    // Its entry is whole (with its closing empty line), so the page's filing at unload keeps it.
    const state: JournalState = {
      ...SAMPLE,
      notebooks: { ...SAMPLE.notebooks, idea: '2024-05-02 — buy a lamp\n\n' },
      journals: {
        ...SAMPLE.journals,
        '2024-05-03': 'a "quote", a back\\slash, \u2028 and \u2029, </script> and é\n',
      },
    };
    const { desktop } = await startWithJournal({ ...stateToFiles(state) }, { quietMs: 6000 });
    for (const load of ['start', 'reload']) {
      // At start the page took the folder that the host read ahead and put into it; a reload
      // reads the folder again.
      expect(
        await desktop.driver.executeScript<number>(
          "return performance.getEntriesByName('dovrel:answer-early').length",
        ),
        load,
      ).toBe(load === 'start' ? 1 : 0);
      const snapshot = await storeUi(desktop);
      expect(snapshot?.state, load).toEqual(state);
      expect(snapshot?.persistError, load).toBeNull();
      const notebooks = await desktop.driver.executeScript<string[]>(
        "return [...document.querySelectorAll('aside.rail .nav-item')].map((item) => item.textContent)",
      );
      expect(notebooks.join('\n'), load).toContain('work-log');
      // The folder read ahead at start is not left lying in the page.
      expect(
        await desktop.driver.executeScript<boolean>("return '__dovrelEarlyAnswer' in window"),
        load,
      ).toBe(false);
      if (load === 'reload') break;
      await desktop.driver.executeScript('window.__beforeReload = true; location.reload()');
      await withTimeout(
        desktop.driver.wait(
          () =>
            desktop.driver
              .executeScript<boolean>(
                'return !window.__beforeReload && window.__dovrelStore?.store.getState().keywords.length > 0',
              )
              .catch(() => false),
          20_000,
        ),
        21_000,
        'the load after the reload',
      );
    }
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
    expect((await storeUi(desktop))?.persistError).toBeNull();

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
    const snapshot = await storeUi(desktop);
    expect(snapshot?.state).toEqual({ ...SAMPLE, keywords: [], filed: [] });
    expect(snapshot?.persistError).toBe(DAMAGED_SIDECAR_MESSAGE);
    // The shell may draw a moment after the store holds the journal.
    const shown = await desktop.driver.wait(
      () =>
        desktop.driver.executeScript<string | null>(
          "return document.querySelector('aside.rail .rail-error')?.textContent ?? null",
        ),
      15_000,
    );
    expect(shown).toContain(DAMAGED_SIDECAR_MESSAGE);
  });

  it('never carries a save through a link planted at a temporary name', async () => {
    const { desktop, journal: open } = await startWithJournal({ ...stateToFiles(SAMPLE) });
    // A folder of its own, so that the page's own saves into the open journal cannot cross the
    // writes of this test.
    const journal = path.join(path.dirname(open), 'Planted');
    for (const [name, text] of Object.entries(stateToFiles(SAMPLE))) {
      await mkdir(path.dirname(path.join(journal, name)), { recursive: true });
      await writeFile(path.join(journal, name), text);
    }
    const outside = path.join(path.dirname(journal), 'outside.txt');
    await writeFile(outside, 'a file outside the journal folder\n');
    const targets = ['journals/2024-05-01.md', 'notebooks/idea.md', SIDECAR_NAME];
    for (const target of targets) await symlink(outside, path.join(journal, `${target}.tmp`));
    const files = Object.fromEntries(targets.map((target) => [target, `new text of ${target}\n`]));

    expect(await desktop.invoke('write_files', { root: journal, files })).toEqual({
      ok: true,
      value: null,
    });
    expect(await readFile(outside, 'utf8')).toBe('a file outside the journal folder\n');
    for (const target of targets) {
      expect((await lstat(path.join(journal, target))).isFile()).toBe(true);
      expect(await readFile(path.join(journal, target), 'utf8')).toBe(files[target]);
    }
  });
});
