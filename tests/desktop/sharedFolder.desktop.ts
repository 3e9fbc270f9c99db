/**
 * A journal folder that other programs share, through the real program: files changed outside
 * come in and are never written over unseen, changes on both sides are both kept, and a second
 * copy of the program never writes the same folder.
 */
import { spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { todayKey } from '../../model/calendar';
import { emptyState, type JournalState } from '../../model/state';
import { stateToFiles } from '../../store/folder';
import type { JournalUi } from '../../store/store';
import {
  hostBinary,
  makeRememberedJournal,
  startDesktop,
  withTimeout,
  type Desktop,
} from './harness';
import { makeFiledKey } from '../../model/clips';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

const TODAY = todayKey();
const OTHER_DAY = '2024-05-03';

function sample(): JournalState {
  return {
    ...emptyState(),
    journals: { [TODAY]: 'today\n', [OTHER_DAY]: 'an older day\n' },
    keywords: ['idea'],
    notebooks: { idea: '2024-05-03 — a lamp\n' },
    filed: [makeFiledKey('2024-05-03', 'idea', 'a lamp')],
  };
}

/** Starts the program on a remembered journal folder holding the state, today's page shown. */
async function startWithJournal(state: JournalState) {
  const remembered = await makeRememberedJournal({ ...stateToFiles(state) }, 'dovrel-shared-');
  cleanups.push(() => rm(remembered.root, { recursive: true, force: true }));
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: remembered.config } });
  cleanups.push(() => desktop.stop());
  await waitFor(
    desktop,
    "return !!document.querySelector('.editor-face') && !!window.__dovrelStore?.store.getDataDir()",
    'the journal editor',
  );
  return { desktop, ...remembered };
}

/** Waits until the script answers true in the page. */
async function waitFor(desktop: Desktop, script: string, what: string): Promise<void> {
  await withTimeout(
    desktop.driver.wait(() => desktop.driver.executeScript<boolean>(script), 20_000),
    21_000,
    what,
  );
}

function ui(desktop: Desktop): Promise<JournalUi> {
  return desktop.driver.executeScript<JournalUi>('return window.__dovrelStore.store.getUi()');
}

/** Writes a file the way sync tools do: a temporary file renamed into place. */
async function writeOutside(file: string, text: string): Promise<void> {
  await writeFile(`${file}.sync-tmp`, text);
  await rename(`${file}.sync-tmp`, file);
}

/** Waits until the journal's file holds what `wanted` accepts; answers it. */
async function fileOnDisk(file: string, wanted: (text: string) => boolean): Promise<string> {
  let last = '';
  for (let i = 0; i < 150; i++) {
    last = await readFile(file, 'utf8').catch(() => '');
    if (wanted(last)) return last;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`${file} never got the wanted content; last seen:\n${last}`);
}

/** The conflict copies in a folder of the journal, waited for until there are `count`. */
async function conflictCopies(folder: string, count: number): Promise<string[]> {
  let found: string[] = [];
  for (let i = 0; i < 150; i++) {
    // A copy being written lies under a temporary name first: only finished copies count.
    found = (await readdir(folder)).filter((name) => /\.conflict-.*\.md$/.test(name)).sort();
    if (found.length >= count) return found;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`no conflict copy in ${folder}: ${found.join(', ')}`);
}

describe('a journal folder other programs change', () => {
  it('a day not open, changed outside, survives a keystroke on today and comes in', async () => {
    const { desktop, journal } = await startWithJournal(sample());
    const other = path.join(journal, `journals/${OTHER_DAY}.md`);
    await writeOutside(other, 'written on the other computer\n');
    await desktop.driver.actions().sendKeys('!').perform();
    await fileOnDisk(path.join(journal, `journals/${TODAY}.md`), (t) => t.includes('!'));
    await waitFor(
      desktop,
      `return window.__dovrelStore.store.getState().journals['${OTHER_DAY}'] === 'written on the other computer\\n'`,
      'the outside text in the journal',
    );
    expect(await readFile(other, 'utf8')).toBe('written on the other computer\n');
  });

  it('the open day changed outside while idle shows the new text', async () => {
    const { desktop, journal } = await startWithJournal(sample());
    await writeOutside(path.join(journal, `journals/${TODAY}.md`), 'today, from elsewhere\n');
    await waitFor(
      desktop,
      "return document.querySelector('.editor-face').value === 'today, from elsewhere\\n'",
      'the outside text in the editor',
    );
    expect((await ui(desktop)).folderNotice).toBeNull();
  });

  it('the open day changed outside while typing keeps both and tells the user', async () => {
    const { desktop, journal } = await startWithJournal(sample());
    const day = path.join(journal, `journals/${TODAY}.md`);
    await desktop.driver.actions().sendKeys(Key.END, ' typed here').perform();
    await writeOutside(day, 'today, from elsewhere\n');
    const [copy] = await conflictCopies(path.join(journal, 'journals'), 1);
    expect(copy).toMatch(new RegExp(`^${TODAY}\\.conflict-\\d{8}-\\d{6}\\.md$`));
    expect(await readFile(path.join(journal, 'journals', copy!), 'utf8')).toBe(
      'today, from elsewhere\n',
    );
    await fileOnDisk(day, (t) => t.includes('typed here'));
    await waitFor(
      desktop,
      "return !!window.__dovrelStore.store.getUi().folderNotice && !!document.querySelector('.rail-notice')",
      'the notice',
    );
    expect((await ui(desktop)).folderNotice).toContain(path.join(journal, 'journals', copy!));
  });

  it('a notebook changed outside while a clip is filed into it keeps both entries', async () => {
    // Today ends without a line break, so the clip typed below it stays open until Shift+Enter.
    const state = sample();
    const { desktop, journal } = await startWithJournal({
      ...state,
      journals: { ...state.journals, [TODAY]: 'today' },
    });
    const notebook = path.join(journal, 'notebooks/idea.md');
    await writeOutside(notebook, '2024-05-03 — a lamp\n\n2024-05-04 — from the phone\n');
    await desktop.driver.actions().sendKeys(Key.END, Key.ENTER, '/idea a new thought').perform();
    await desktop.driver
      .actions()
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ENTER)
      .keyUp(Key.SHIFT)
      .perform();
    const mine = await fileOnDisk(notebook, (t) => t.includes('a new thought'));
    const copies = await conflictCopies(path.join(journal, 'notebooks'), 0);
    const theirs = await Promise.all(
      copies.map((name) => readFile(path.join(journal, 'notebooks', name), 'utf8')),
    );
    // The phone's entry is in the notebook (taken in before the filing) or kept beside it.
    expect([mine, ...theirs].join('\n')).toContain('from the phone');
    const sidecar = await fileOnDisk(path.join(journal, 'dovrel.json'), (t) =>
      t.includes('a new thought'),
    );
    expect(sidecar).toContain('a lamp');
  });
});

describe('one writer per journal folder', () => {
  /** Starts the program plainly (no WebDriver) with these settings; answers its end. */
  async function secondStart(config: string) {
    const home = await mkdtemp(path.join(tmpdir(), 'dovrel-second-'));
    cleanups.push(() => rm(home, { recursive: true, force: true }));
    const child = spawn(hostBinary, [], {
      env: {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: config,
        GSETTINGS_BACKEND: 'memory',
        DBUS_SESSION_BUS_ADDRESS: 'disabled:',
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    cleanups.push(() => {
      if (child.exitCode === null) child.kill('SIGKILL');
      return Promise.resolve();
    });
    let stderr = '';
    child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    return { child, stderr: () => stderr };
  }

  it('a second start on the same folder is refused and says why', async () => {
    const { config } = await startWithJournal(sample());
    const second = await secondStart(config);
    for (let i = 0; i < 200 && !second.stderr().includes('open in another'); i++) {
      await new Promise((done) => setTimeout(done, 100));
    }
    expect(second.stderr()).toContain(
      'This journal folder is open in another Dovrel window. Close that window first, or choose another folder.',
    );
  });

  it('a killed program leaves no lock behind', async () => {
    const { desktop, config, journal } = await startWithJournal(sample());
    process.kill(desktop.hostPid, 'SIGKILL');
    expect(await desktop.waitForExit(10_000)).not.toBe(0);
    const next = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
    cleanups.push(() => next.stop());
    await waitFor(
      next,
      `return !!document.querySelector('.editor-face') && window.__dovrelStore?.store.getDataDir() === ${JSON.stringify(journal)}`,
      'the start-up load',
    );
    // It writes the folder: the lock of the killed copy is gone with it.
    await next.driver.executeScript(
      `window.__dovrelStore.store.saveJournal(${JSON.stringify(TODAY)}, 'today!\\n')`,
    );
    await fileOnDisk(path.join(journal, `journals/${TODAY}.md`), (t) => t.includes('!'));
    expect((await ui(next)).persistError).toBeNull();
  });
});
