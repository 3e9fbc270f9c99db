/**
 * Safety nets in the real program: a second start of a fresh home raises no false alarm about
 * the sidecar, and an import asks before it replaces a journal and keeps a recovery copy first.
 */
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { todayKey } from '../../model/calendar';
import { emptyState, type JournalState } from '../../model/state';
import { SIDECAR_NAME, stateToFiles } from '../../store/folder';
import { journalToMarkdown } from '../../store/markdown';
import {
  makeRememberedJournal,
  startDesktop,
  storeUi,
  waitForStoreUi,
  withTimeout,
  type Desktop,
} from './harness';

const TODAY = todayKey();

const cleanups: (() => Promise<unknown>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup().catch(() => undefined);
});

/** Starts the program and waits until the start-up load is done and the shell is drawn. */
async function start(env: Record<string, string>, dialogs?: object): Promise<Desktop> {
  const desktop = await startDesktop({ env, ...(dialogs === undefined ? {} : { dialogs }) });
  cleanups.push(() => desktop.stop());
  await waitForStoreUi(desktop, (snapshot) => snapshot.dataDir !== null, 'the start-up load');
  await withTimeout(
    desktop.driver.wait(async () => (await desktop.driver.findElements(By.css('.app'))).length > 0),
    20_000,
    'the shell being drawn',
  );
  return desktop;
}

/** Runs the import operation in the page and waits until it has finished. */
function runImport(desktop: Desktop): Promise<void> {
  return desktop.driver.executeAsyncScript<void>(
    `const done = arguments[arguments.length - 1];
     window.__dovrelStore.operations.importMarkdownFile().then(() => done(), () => done());`,
  );
}

describe('safety nets in the real program', () => {
  it('a fresh home: one sentence without a keyword, a close and a second start raise no alarm', async () => {
    const root = await mkdtemp(path.join(tmpdir(), 'dovrel-fresh-'));
    cleanups.push(() => rm(root, { recursive: true, force: true }));
    const home = path.join(root, 'home');
    await mkdir(home);
    const env = { HOME: home, XDG_CONFIG_HOME: path.join(root, 'config') };
    const journal = path.join(home, 'Documents', 'Dovrel');

    const first = await start(env);
    expect((await storeUi(first))?.dataDir).toBe(journal);
    const face = await first.driver.findElement(By.css('.editor textarea'));
    await face.click();
    await face.sendKeys('A quiet evening with a book', Key.ENTER);
    await waitForStoreUi(
      first,
      (snapshot) => snapshot.state.journals[TODAY] === 'A quiet evening with a book\n',
      'the sentence reaching the store',
    );
    first.requestClose();
    expect(await first.waitForExit(15_000)).toBe(0);

    expect(await readFile(path.join(journal, `journals/${TODAY}.md`), 'utf8')).toBe(
      'A quiet evening with a book\n',
    );
    expect(await readFile(path.join(journal, SIDECAR_NAME), 'utf8')).toBe(
      stateToFiles(emptyState())[SIDECAR_NAME],
    );

    const second = await start(env);
    const snapshot = await waitForStoreUi(
      second,
      (s) => s.state.journals[TODAY] !== undefined,
      'the journal loaded again',
    );
    expect(snapshot.persistError).toBeNull();
    expect(await second.driver.findElements(By.css('.rail-error'))).toHaveLength(0);
  });

  it('import asks first: Cancel changes nothing, Replace keeps a recovery copy and says where', async () => {
    const before: JournalState = {
      ...emptyState(),
      journals: { [TODAY]: 'pasted words that must not be lost\n' },
    };
    const { root, journal, config } = await makeRememberedJournal(
      { ...stateToFiles(before) },
      'dovrel-import-',
    );
    cleanups.push(() => rm(root, { recursive: true, force: true }));
    const exported = path.join(root, 'older export.md');
    await writeFile(exported, '# Dovrel\n\n## Journal\n\n### 2024-01-02\n\nan older day\n');

    const desktop = await start(
      { XDG_CONFIG_HOME: config },
      { pick_open_file: exported, confirm: false },
    );
    await runImport(desktop);
    const kept = await storeUi(desktop);
    expect(kept?.state.journals).toEqual(before.journals);
    expect(kept?.notice).toBeNull();

    await desktop.setDialogAnswers({ pick_open_file: exported, confirm: true });
    await runImport(desktop);
    const replaced = await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.notice !== null,
      'the import saying what it did',
    );
    expect(replaced.state.journals).toEqual({ '2024-01-02': 'an older day\n' });

    const recovered = path.join(config, 'app.dovrel.journal', 'recovered');
    const copies = (await readdir(recovered)).filter((name) => name.endsWith('.md'));
    expect(copies).toHaveLength(1);
    const copy = path.join(recovered, copies[0] ?? '');
    expect(await readFile(copy, 'utf8')).toBe(journalToMarkdown(before));
    expect(replaced.notice?.text).toBe(
      `Imported the journal from “older export.md”. The journal you had before is kept as a recovery copy in “${copy}”.`,
    );
    await withTimeout(
      desktop.driver.wait(async () => {
        const status = await desktop.driver.findElement(By.css('.status-line'));
        return (await status.getText()).includes(copy);
      }, 10_000),
      11_000,
      'the status line naming the copy',
    );

    // The folder follows: today's file goes, the imported day comes.
    await withTimeout(
      desktop.driver.wait(async () => {
        const names = await readdir(path.join(journal, 'journals'));
        return names.length === 1 && names[0] === '2024-01-02.md';
      }, 10_000),
      11_000,
      'the folder holding the imported journal',
    );
    // The copy was announced now, so the next start does not report it as a failed close.
    const unannounced = await readFile(path.join(recovered, 'unannounced.json'), 'utf8').catch(
      () => '[]',
    );
    expect(unannounced).not.toContain(copies[0]);
  });
});
