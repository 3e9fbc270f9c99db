/**
 * Faults of the disk under the real program: a read-only journal folder, a full disk, the folder
 * removed or renamed while the program runs, a settings folder that cannot be written, and a
 * close while the journal cannot be written. Each time the words stay in memory, the sidebar
 * says what happened, and once the fault is gone "Retry save" (or Change folder) puts them on
 * the disk; a close that cannot save them keeps a recovery copy that the next start names.
 *
 * The tests run as root, so permission bits would not stop a write: the faults are file systems
 * of their own (tmpfs mounts, remounted read-only or filled up). Where mounting is refused, each
 * fault is made instead by a folder standing where the host's temporary file belongs, which
 * stops the write of that one file even for root; the test names say which way was taken.
 */
import { spawnSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, readdir, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { By, error as webDriverError, until } from 'selenium-webdriver';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { todayKey } from '../../model/calendar';
import { applyJournalWithFiling } from '../../model/filing';
import { addKeyword } from '../../model/keywords';
import { emptyState, type JournalState } from '../../model/state';
import { stateToFiles } from '../../store/folder';
import { FOLDER_UNREADABLE_MESSAGE, REMEMBER_FOLDER_FAILED_MESSAGE } from '../../store/lifecycle';
import { markdownToState } from '../../store/markdown';
import { recoveredCopiesMessage } from '../../store/recovery';
import { saveFailureMessage } from '../../store/saveFailure';
import { folderGoneMessage, WRITE_FAILED_MESSAGE } from '../../store/store';
import {
  startDesktop,
  storeUi,
  waitForStoreUi,
  withTimeout,
  type Desktop,
  type DesktopOptions,
} from './harness';

const TODAY = todayKey();

// A journal as the program itself makes it: a filed clip with its notebook entry.
const SAMPLE: JournalState = applyJournalWithFiling(
  applyJournalWithFiling(addKeyword(emptyState(), 'idea'), '2024-05-01', '', 'first day\n'),
  '2024-05-02',
  '',
  '/idea buy a lamp\n\nmore text\n',
);

function run(command: string, args: string[]): { ok: boolean; detail: string } {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 10_000 });
  return { ok: result.status === 0, detail: `${result.stderr}${String(result.error ?? '')}` };
}

/** Whether this machine lets the tests mount a tmpfs (as root it does; elsewhere perhaps not). */
function canMount(): boolean {
  const probe = spawnSync('mktemp', ['-d'], { encoding: 'utf8' }).stdout.trim();
  if (probe === '') return false;
  const mounted = run('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', probe]).ok;
  if (mounted) run('umount', [probe]);
  run('rmdir', [probe]);
  return mounted;
}

// DOVREL_TEST_NO_MOUNTS=1 takes the other way even where mounting works, to check it.
const MOUNTS_OFF = process.env.DOVREL_TEST_NO_MOUNTS === '1';
const MOUNTS = !MOUNTS_OFF && canMount();
const MODE = MOUNTS
  ? 'tmpfs mounts'
  : `folders where the temporary files belong (${MOUNTS_OFF ? 'mounts switched off' : 'mount refused'})`;
console.info(`disk faults are made with ${MODE}`);

const mounted: string[] = [];
const cleanups: (() => Promise<unknown>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup().catch(() => undefined);
});

// A failed test may leave a mount behind; none may outlive the suite.
afterAll(() => {
  for (const folder of mounted.splice(0).reverse()) run('umount', ['-l', folder]);
});

function mustRun(command: string, args: string[]): void {
  const result = run(command, args);
  if (!result.ok) throw new Error(`${command} ${args.join(' ')} failed: ${result.detail}`);
}

/** Remounts a tmpfs of the test read-only or writable again. */
function remount(folder: string, mode: 'ro' | 'rw'): Promise<void> {
  return new Promise((resolve) => {
    mustRun('mount', ['-o', `remount,${mode}`, folder]);
    resolve();
  });
}

/** Mounts a tmpfs of the given size on the folder, undone after the test. */
async function mountTmpfs(folder: string, size: string): Promise<void> {
  await mkdir(folder, { recursive: true });
  mustRun('mount', ['-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', folder]);
  mounted.push(folder);
  cleanups.push(() => {
    run('umount', ['-l', folder]);
    mounted.splice(mounted.indexOf(folder), 1);
    return Promise.resolve();
  });
}

/** A fault of a folder: made and taken away again while the program runs. */
interface Fault {
  /** Prepares the folder (before its files are put there). */
  prepare(folder: string): Promise<void>;
  inject(folder: string): Promise<void>;
  heal(folder: string): Promise<void>;
}

/** Without mounts: a folder where the temporary file of each given file belongs. */
function blockedTemporaryFiles(relativePaths: string[]): Fault {
  const blockers = (folder: string) =>
    relativePaths.map((file) => path.join(folder, `${file}.tmp`));
  return {
    prepare: () => Promise.resolve(),
    async inject(folder) {
      for (const blocker of blockers(folder))
        await mkdir(path.join(blocker, 'x'), { recursive: true });
    },
    async heal(folder) {
      for (const blocker of blockers(folder)) await rm(blocker, { recursive: true, force: true });
    },
  };
}

// What a failed save says: a file system remounted read-only or filled up names its cause; a
// folder standing where a temporary file belongs is no cause the page can name.
const READ_ONLY_MESSAGE = MOUNTS
  ? saveFailureMessage('Read-only file system (os error 30)', 'posix')
  : WRITE_FAILED_MESSAGE;
const FULL_DISK_MESSAGE = MOUNTS
  ? saveFailureMessage('No space left on device (os error 28)', 'posix')
  : WRITE_FAILED_MESSAGE;

const READ_ONLY: Fault = MOUNTS
  ? {
      prepare: (folder) => mountTmpfs(folder, '1m'),
      inject: (folder) => remount(folder, 'ro'),
      heal: (folder) => remount(folder, 'rw'),
    }
  : blockedTemporaryFiles([`journals/${TODAY}.md`]);

const FULL_DISK: Fault = MOUNTS
  ? {
      prepare: (folder) => mountTmpfs(folder, '256k'),
      async inject(folder) {
        // Written until the file system is full; the refused rest is the point.
        await writeFile(path.join(folder, 'filler'), Buffer.alloc(1024 * 1024)).catch(
          (error: NodeJS.ErrnoException) => {
            if (error.code !== 'ENOSPC') throw error;
          },
        );
      },
      heal: (folder) => rm(path.join(folder, 'filler')),
    }
  : blockedTemporaryFiles([`journals/${TODAY}.md`]);

/** Settings remembering `journal`, in a config folder of the test's own; the program started. */
async function start(
  config: string,
  options: DesktopOptions = {},
): Promise<{ desktop: Desktop; config: string }> {
  const desktop = await startDesktop({ ...options, env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  await waitForStoreUi(desktop, (snapshot) => snapshot.dataDir !== null, 'the start-up load');
  await withTimeout(
    desktop.driver.wait(
      () => desktop.driver.executeScript<boolean>("return !!document.querySelector('.app')"),
      15_000,
    ),
    16_000,
    'the shell being drawn',
  );
  return { desktop, config };
}

async function remember(config: string, journal: string): Promise<void> {
  await mkdir(path.join(config, 'app.dovrel.journal'), { recursive: true });
  await writeFile(
    path.join(config, 'app.dovrel.journal/settings.json'),
    JSON.stringify({ dataDir: journal }),
  );
}

async function putFiles(folder: string, files: Record<string, string>): Promise<void> {
  for (const [relative, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(folder, relative)), { recursive: true });
    await writeFile(path.join(folder, relative), text);
  }
}

/** A fresh temporary root for one test, removed afterwards (after any mount in it is gone). */
async function testRoot(): Promise<string> {
  const root = await mkdtemp(path.join(tmpdir(), 'dovrel-faults-'));
  cleanups.unshift(() => rm(root, { recursive: true, force: true }));
  return root;
}

function setBody(desktop: Desktop, date: string, text: string): Promise<void> {
  return desktop.driver.executeScript(
    'window.__dovrelStore.operations.setBody(arguments[0], arguments[1])',
    date,
    text,
  );
}

/** The message shown in the sidebar's error box, or null when there is none. */
function shownMessage(desktop: Desktop): Promise<string | null> {
  return desktop.driver.executeScript<string | null>(
    "return document.querySelector('aside.rail .rail-error p')?.textContent ?? null",
  );
}

/** The labels of the buttons in the sidebar's error box. */
function boxButtons(desktop: Desktop): Promise<string[]> {
  return desktop.driver.executeScript<string[]>(
    "return [...document.querySelectorAll('aside.rail .rail-error button')].map((b) => b.textContent)",
  );
}

async function clickButton(desktop: Desktop, css: string, label: string): Promise<void> {
  const buttons = await desktop.driver.findElements(By.css(css));
  for (const button of buttons) {
    if ((await button.getText()) === label) {
      await button.click();
      return;
    }
  }
  throw new Error(`no button "${label}"`);
}

/** The journal files of a folder as they lie on the disk (companion files left out). */
async function journalOnDisk(folder: string): Promise<Record<string, string>> {
  const files: Record<string, string> = {};
  for (const entry of await readdir(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.(md|json)$/.test(entry.name)) continue;
    const full = path.join(entry.parentPath, entry.name);
    files[path.relative(folder, full).split(path.sep).join('/')] = await readFile(full, 'utf8');
  }
  return files;
}

/** The recovery copies kept in a config folder, by name. */
async function recoveryCopies(config: string): Promise<Record<string, string>> {
  const folder = path.join(config, 'app.dovrel.journal/recovered');
  const copies: Record<string, string> = {};
  for (const name of await readdir(folder).catch(() => [] as string[])) {
    if (name.endsWith('.md')) copies[name] = await readFile(path.join(folder, name), 'utf8');
  }
  return copies;
}

const WORDS = 'words written while the disk fails\n';

describe(`a failing journal folder (${MODE})`, () => {
  it.each([
    ['read-only', READ_ONLY, READ_ONLY_MESSAGE],
    ['full', FULL_DISK, FULL_DISK_MESSAGE],
  ])(
    'when it is %s: the message says why, the words stay, Retry save writes them once it is healed',
    async (_name, fault, message) => {
      const root = await testRoot();
      const journal = path.join(root, 'Journal');
      await fault.prepare(journal);
      await putFiles(journal, stateToFiles(SAMPLE));
      const config = path.join(root, 'config');
      await remember(config, journal);
      const { desktop } = await start(config);

      await fault.inject(journal);
      await setBody(desktop, TODAY, WORDS);
      const failed = await waitForStoreUi(
        desktop,
        (snapshot) => snapshot.persistError !== null,
        'the write failing',
      );
      expect(failed.persistError).toBe(message);
      expect(await shownMessage(desktop)).toBe(message);
      expect(await boxButtons(desktop)).toEqual(['Retry save']);
      expect(failed.state.journals[TODAY]).toBe(WORDS);
      expect(await journalOnDisk(journal)).toEqual(stateToFiles(SAMPLE));

      await fault.heal(journal);
      await clickButton(desktop, 'aside.rail .rail-error button', 'Retry save');
      const saved = await waitForStoreUi(
        desktop,
        (snapshot) => snapshot.persistError === null,
        'Retry save succeeding',
      );
      expect(await journalOnDisk(journal)).toEqual(stateToFiles(saved.state));
      expect(saved.state.journals[TODAY]).toBe(WORDS);
    },
  );

  it('when it is read-only while the sidebar is closed: the page column and the toggle say so', async () => {
    const root = await testRoot();
    const journal = path.join(root, 'Journal');
    await READ_ONLY.prepare(journal);
    await putFiles(journal, stateToFiles(SAMPLE));
    const config = path.join(root, 'config');
    await remember(config, journal);
    const { desktop } = await start(config);
    await READ_ONLY.inject(journal);

    // A click in the text closes the sidebar; then the words are typed.
    const face = await desktop.driver.findElement(By.css('.editor textarea'));
    await face.click();
    await face.sendKeys('typed into a read-only folder');
    await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError !== null,
      'the write failing',
    );
    const alert = await withTimeout(
      desktop.driver.wait(until.elementLocated(By.css('main .save-alert[role="alert"]')), 10_000),
      11_000,
      'the message in the page column',
    );
    expect(await alert.findElement(By.css('p')).getText()).toBe(READ_ONLY_MESSAGE);
    const toggle = await desktop.driver.findElement(By.css('.mast [aria-controls="sidebar"]'));
    expect(await toggle.getAttribute('aria-label')).toBe('Show sidebar (saving failed)');
    expect(await toggle.findElements(By.css('.toggle-mark'))).toHaveLength(1);
    // Below the text, not over it.
    const line = await alert.getRect();
    const text = await face.getRect();
    expect(line.y).toBeGreaterThanOrEqual(text.y + text.height);

    await READ_ONLY.heal(journal);
    // A write still queued from the typing may now succeed by itself and take the message away
    // (seen under load); while the message is there, Retry save writes.
    for (const retry of await desktop.driver.findElements(By.css('main .save-alert button'))) {
      await retry.click().catch((failure: unknown) => {
        if (!(failure instanceof webDriverError.StaleElementReferenceError)) throw failure;
      });
    }
    const saved = await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError === null,
      'Retry save succeeding',
    );
    expect(saved.state.journals[TODAY]).toBe('typed into a read-only folder');
    expect(await journalOnDisk(journal)).toEqual(stateToFiles(saved.state));
    expect(await desktop.driver.findElements(By.css('main .save-alert'))).toHaveLength(0);
    expect(await toggle.getAttribute('aria-label')).toBe('Show sidebar');
  });

  it.each([
    ['removed', (journal: string) => rm(journal, { recursive: true })],
    ['renamed', (journal: string) => rename(journal, `${journal} moved`)],
  ])(
    'when it is %s while the program runs: it is not made again until the user says where the journal goes (made again, or found where it went)',
    async (name, fault) => {
      const root = await testRoot();
      const journal = path.join(root, 'Journal');
      await putFiles(journal, stateToFiles(SAMPLE));
      const config = path.join(root, 'config');
      await remember(config, journal);
      // Renamed, the journal is picked where it went.
      const moved = `${journal} moved`;
      const { desktop } = await start(config, {
        dialogs: { pick_folder: moved, confirm: true },
      });

      await fault(journal);
      await setBody(desktop, TODAY, WORDS);
      const gone = await waitForStoreUi(
        desktop,
        (snapshot) => snapshot.persistAction === 'folder-gone',
        'the folder found gone',
      );
      expect(gone.persistError).toBe(folderGoneMessage(journal));
      expect(gone.state.journals[TODAY]).toBe(WORDS);
      expect(await shownMessage(desktop)).toBe(folderGoneMessage(journal));
      expect(await boxButtons(desktop)).toEqual(['Make it again here', 'Choose another folder']);
      // More words, and time for any write: the folder stays gone.
      await setBody(desktop, TODAY, `${WORDS}and more\n`);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      expect(await journalOnDisk(journal).catch(() => null)).toBeNull();
      if (name === 'renamed') {
        expect(await journalOnDisk(`${journal} moved`)).toEqual(stateToFiles(SAMPLE));
      }

      const expected = { ...stateToFiles(SAMPLE), [`journals/${TODAY}.md`]: `${WORDS}and more\n` };
      const target = name === 'removed' ? journal : moved;
      await clickButton(
        desktop,
        'aside.rail .rail-error button',
        name === 'removed' ? 'Make it again here' : 'Choose another folder',
      );
      // The files go in one after another: wait for the last, then say what differs, if any.
      await withTimeout(
        desktop.driver.wait(async () => {
          const files: Record<string, string> = await journalOnDisk(target).catch(() => ({}));
          return isDeepStrictEqual(files, expected);
        }, 15_000),
        16_000,
        'the journal written again',
      ).catch(() => undefined);
      expect(await journalOnDisk(target)).toEqual(expected);
      const after = await storeUi(desktop);
      expect(after?.persistError).toBeNull();
      expect(after?.dataDir).toBe(target);
    },
  );
});

describe('Change folder in the real program', () => {
  /** Runs the sidebar's Change folder operation and waits for it to end. */
  function changeFolder(desktop: Desktop): Promise<void> {
    return desktop.driver.executeAsyncScript<void>(
      'const done = arguments[arguments.length - 1];' +
        'window.__dovrelStore.operations.changeFolder().then(() => done(), () => done());',
    );
  }

  it.each([
    ['an empty folder', {}, 'copied'],
    ['a folder holding a journal', { 'journals/2023-01-01.md': 'an old day\n' }, 'opened'],
  ])('to %s: Cancel changes nothing, and the accept button does it', async (_name, files, done) => {
    const root = await testRoot();
    const journal = path.join(root, 'Journal');
    await putFiles(journal, stateToFiles(SAMPLE));
    const config = path.join(root, 'config');
    await remember(config, journal);
    const other = path.join(root, 'Other');
    await mkdir(other);
    await putFiles(other, files);
    const { desktop } = await start(config, { dialogs: { pick_folder: other, confirm: false } });
    const settings = path.join(config, 'app.dovrel.journal/settings.json');

    await changeFolder(desktop);
    expect((await storeUi(desktop))?.dataDir).toBe(journal);
    expect(await journalOnDisk(other)).toEqual(files);
    expect(JSON.parse(await readFile(settings, 'utf8'))).toEqual({ dataDir: journal });
    expect(await journalOnDisk(journal)).toEqual(stateToFiles(SAMPLE));

    await desktop.setDialogAnswers({ pick_folder: other, confirm: true });
    await clickButton(desktop, 'aside.rail button', 'Change folder');
    const switched = await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.dataDir === other,
      'the folder changed',
    );
    // The folder is remembered once the switch is done.
    await withTimeout(
      desktop.driver.wait(
        () =>
          readFile(settings, 'utf8').then(
            (text) => text.includes('Other'),
            () => false,
          ),
        15_000,
      ),
      16_000,
      'the new folder remembered',
    );
    expect(JSON.parse(await readFile(settings, 'utf8'))).toEqual({ dataDir: other });
    if (done === 'copied') {
      await waitForStoreUi(desktop, (s) => s.persistError === null, 'the copy written');
      expect(await journalOnDisk(other)).toEqual(stateToFiles(switched.state));
      expect(switched.state.journals).toEqual(SAMPLE.journals);
    } else {
      expect(switched.state.journals).toEqual({ '2023-01-01': 'an old day\n' });
    }
    // The journal left behind stays where it is.
    expect(await journalOnDisk(journal)).toEqual(stateToFiles(SAMPLE));
  });
});

describe(`a settings folder that cannot be written (${MODE})`, () => {
  it('says the folder is not remembered, keeps writing the journal, and Change folder remembers one once it is healed', async () => {
    const root = await testRoot();
    const config = path.join(root, 'config');
    const settingsFolder = path.join(config, 'app.dovrel.journal');
    const fault: Fault = MOUNTS
      ? {
          prepare: async (folder) => {
            await mountTmpfs(folder, '64k');
            await mkdir(settingsFolder);
          },
          inject: (folder) => remount(folder, 'ro'),
          heal: (folder) => remount(folder, 'rw'),
        }
      : {
          ...blockedTemporaryFiles(['app.dovrel.journal/settings.json']),
          prepare: () => mkdir(settingsFolder, { recursive: true }).then(() => undefined),
        };
    await fault.prepare(config);
    await fault.inject(config);
    const picked = path.join(root, 'Picked');
    await mkdir(picked);
    const { desktop } = await start(config, { dialogs: { pick_folder: picked, confirm: true } });

    const first = await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError !== null,
      'the settings failing',
    );
    expect(first.persistError).toBe(REMEMBER_FOLDER_FAILED_MESSAGE);
    const defaultFolder = first.dataDir!;
    // The journal itself still reaches its folder, which clears the message.
    await setBody(desktop, TODAY, WORDS);
    await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError === null,
      'the journal written',
    );
    expect((await journalOnDisk(defaultFolder))[`journals/${TODAY}.md`]).toBe(WORDS);

    await fault.heal(config);
    await clickButton(desktop, 'aside.rail button', 'Change folder');
    const settingsFile = path.join(settingsFolder, 'settings.json');
    await withTimeout(
      desktop.driver.wait(
        () =>
          readFile(settingsFile, 'utf8').then(
            (text) => text.includes('Picked'),
            () => false,
          ),
        15_000,
      ),
      16_000,
      'the picked folder remembered',
    );
    expect((await storeUi(desktop))?.dataDir).toBe(picked);
    expect(await journalOnDisk(picked)).toEqual(
      stateToFiles({ ...(await storeUi(desktop))!.state }),
    );
    expect(JSON.parse(await readFile(path.join(settingsFolder, 'settings.json'), 'utf8'))).toEqual({
      dataDir: picked,
    });
  });
});

describe(`a close while the journal cannot be written (${MODE})`, () => {
  it('keeps a recovery copy with the words, closes, and the next start says where it is', async () => {
    const root = await testRoot();
    const journal = path.join(root, 'Journal');
    await READ_ONLY.prepare(journal);
    await putFiles(journal, stateToFiles(SAMPLE));
    const config = path.join(root, 'config');
    await remember(config, journal);
    const { desktop } = await start(config);

    await READ_ONLY.inject(journal);
    await desktop.driver.executeScript("document.querySelector('.editor-face').focus()");
    await desktop.driver.actions().sendKeys('typed before closing').perform();
    await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError !== null,
      'the write failing',
    );
    desktop.requestClose();
    expect(await desktop.waitForExit(10_000)).toBe(0);

    const copies = await recoveryCopies(config);
    const names = Object.keys(copies);
    expect(names).toHaveLength(1);
    const kept = markdownToState(copies[names[0]!]!);
    expect(kept?.journals[TODAY]).toContain('typed before closing');
    expect(kept?.notebooks).toEqual(SAMPLE.notebooks);
    expect((await journalOnDisk(journal))[`journals/${TODAY}.md`]).toBeUndefined();

    await READ_ONLY.heal(journal);
    const again = await start(config);
    const notice = recoveredCopiesMessage([
      path.join(config, 'app.dovrel.journal/recovered', names[0]!),
    ]);
    expect((await storeUi(again.desktop))?.persistError).toBe(notice);
    expect(await shownMessage(again.desktop)).toBe(notice);
  });

  it('keeps what was typed while writes were held back for a remembered folder that is gone', async () => {
    const root = await testRoot();
    const journal = path.join(root, 'Gone');
    const config = path.join(root, 'config');
    await remember(config, journal);
    const { desktop } = await start(config);
    await waitForStoreUi(
      desktop,
      (snapshot) => snapshot.persistError === FOLDER_UNREADABLE_MESSAGE,
      'the missing folder reported',
    );

    await setBody(desktop, TODAY, WORDS);
    desktop.requestClose();
    expect(await desktop.waitForExit(10_000)).toBe(0);
    const copies = Object.values(await recoveryCopies(config));
    expect(copies.map((copy) => markdownToState(copy)?.journals)).toEqual([{ [TODAY]: WORDS }]);
  });
});
