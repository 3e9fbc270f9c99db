/**
 * The history of days and the conflicts a person settles, through the real program: an outside
 * edit while typing is announced in the column with the sidebar closed, Compare shows both
 * versions and each of its three choices ends with the right file, no conflict copy and both
 * versions kept; a conflict copy found at start is announced; a day written in three sessions
 * shows three versions and restoring the first keeps the replaced text; a history that cannot be
 * written never stops a save and says so once.
 */
import { mkdir, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { addDays, todayKey } from '../../model/calendar';
import { emptyState, type JournalState } from '../../model/state';
import { stateToFiles } from '../../store/folder';
import type { JournalUi } from '../../store/store';
import type { KeptVersion } from '../../store/versionArchive';
import {
  makeRememberedJournal,
  startDesktop,
  withTimeout,
  type Desktop,
  type RememberedJournal,
} from './harness';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

const TODAY = todayKey();
const DAY_FILE = `journals/${TODAY}.md`;
const artifacts = path.resolve(import.meta.dirname, '../artifacts');

function journalOf(today: string | null): JournalState {
  return { ...emptyState(), journals: today === null ? {} : { [TODAY]: today } };
}

/** A remembered journal holding the files, and a data folder of the test's own for the history. */
async function makeJournal(files: Record<string, string>) {
  const remembered = await makeRememberedJournal(files, 'dovrel-history-');
  cleanups.push(() => rm(remembered.root, { recursive: true, force: true }));
  const data = path.join(remembered.root, 'data');
  await mkdir(data, { recursive: true });
  return { ...remembered, data };
}

/** Starts the program on the journal, its history in `data`; waits for today's page. */
async function start(remembered: RememberedJournal & { data: string }): Promise<Desktop> {
  const desktop = await startDesktop({
    env: { XDG_CONFIG_HOME: remembered.config, XDG_DATA_HOME: remembered.data },
  });
  cleanups.push(() => desktop.stop());
  await waitFor(
    desktop,
    "return !!document.querySelector('.editor-face') && !!window.__dovrelStore?.store.getDataDir()",
    'the journal editor',
  );
  return desktop;
}

/** Ends the program as the window's close button does, so that it saves first. */
async function close(desktop: Desktop): Promise<void> {
  desktop.requestClose();
  expect(await desktop.waitForExit(15_000)).toBe(0);
}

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

async function writeOutside(file: string, text: string): Promise<void> {
  await writeFile(`${file}.sync-tmp`, text);
  await rename(`${file}.sync-tmp`, file);
}

/** Waits until the file holds what `wanted` accepts (absent: null); answers it. */
async function fileOnDisk(file: string, wanted: (text: string | null) => boolean) {
  let last: string | null = null;
  for (let i = 0; i < 150; i++) {
    last = await readFile(file, 'utf8').catch(() => null);
    if (wanted(last)) return last;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`${file} never got the wanted content; last seen:\n${last}`);
}

/** The texts of the day's kept versions, newest first, read through the host's commands. */
async function keptTexts(desktop: Desktop, journal: string, file = DAY_FILE) {
  const listed = await desktop.invoke('list_versions', { root: journal, path: file });
  if (!listed.ok) throw new Error(String(listed.error));
  const texts: string[] = [];
  for (const version of listed.value as KeptVersion[]) {
    const read = await desktop.invoke('read_version', {
      root: journal,
      path: file,
      id: version.id,
    });
    if (read.ok) texts.push(read.value as string);
  }
  return texts;
}

/** Clicks the button with this text inside `scope`. */
async function clickButton(desktop: Desktop, scope: string, text: string): Promise<void> {
  const button = await desktop.driver.findElement(
    By.xpath(`//${scope}//button[normalize-space(.)='${text}']`),
  );
  await desktop.driver.executeScript('arguments[0].click()', button);
}

/**
 * Saves what the window shows, for a person to look at. The view takes its picture at its next
 * presentation, which never comes on a page at rest, so a corner pixel flickers meanwhile.
 */
async function picture(desktop: Desktop, name: string): Promise<void> {
  await desktop.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const tick = document.createElement('div');
    tick.id = 'picture-tick';
    tick.style.cssText =
      'position:fixed;right:0;bottom:0;width:1px;height:1px;z-index:2147483647;background:#1c1916';
    document.body.append(tick);
    window.pictureTick = setInterval(() => {
      tick.style.background = tick.style.background.endsWith('22)') ? '#1c1917' : '#1c1916';
    }, 30);
    requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
  const png = Buffer.from(
    await withTimeout(desktop.driver.takeScreenshot(), 20_000, `the picture ${name}`),
    'base64',
  );
  await desktop.driver.executeScript(
    "clearInterval(window.pictureTick); document.getElementById('picture-tick').remove()",
  );
  await mkdir(artifacts, { recursive: true });
  await writeFile(path.join(artifacts, `desktop-history-${name}.png`), png);
}

/** Closes the sidebar when it is open, through its toggle. */
async function closeSidebar(desktop: Desktop): Promise<void> {
  await desktop.driver.executeScript(`
    if (document.querySelector('.app.rail-open'))
      document.querySelector('.mast [aria-controls]').click();`);
  await waitFor(desktop, "return !document.querySelector('.app.rail-open')", 'the sidebar closed');
}

describe('a conflict while typing', () => {
  it.each([
    ['Keep mine', (ours: string) => ours],
    ['Take the other', () => 'today, from elsewhere\n'],
    [
      'Keep both',
      (ours: string, copy: string) =>
        `${ours.replace(/\n+$/, '')}\n\n--- The other version, from "${copy}"`,
    ],
  ])(
    'is announced in the column, compared, and "%s" ends with the right file and both kept',
    async (choice, expected) => {
      const remembered = await makeJournal({ ...stateToFiles(journalOf('today\n')) });
      const desktop = await start(remembered);
      await closeSidebar(desktop);
      const day = path.join(remembered.journal, DAY_FILE);
      await desktop.driver.findElement(By.css('.editor-face')).click();
      await desktop.driver.actions().sendKeys(Key.END, ' typed here').perform();
      await writeOutside(day, 'today, from elsewhere\n');
      // The line in the column and the toggle's mark, with the sidebar closed.
      await waitFor(
        desktop,
        "return !!document.querySelector('.conflict-alert') && !!document.querySelector('.mast .toggle-mark')",
        'the conflict announced in the column',
      );
      await fileOnDisk(day, (t) => t?.includes('typed here') === true);
      const { conflicts, state } = await ui(desktop);
      expect(conflicts.length).toBe(1);
      const copy = conflicts[0]!.path;
      const ours = state.journals[TODAY]!;
      await desktop.driver.findElement(By.css('.conflict-alert button')).click();
      await waitFor(desktop, "return !!document.querySelector('.compare-panel[open]')", 'Compare');
      const sides = await desktop.driver.executeScript<string[]>(
        "return [...document.querySelectorAll('.compare-side pre')].map((e) => e.textContent)",
      );
      expect(sides[0]).toContain('typed here');
      expect(sides[1]).toContain('from elsewhere');
      if (choice === 'Keep both') await picture(desktop, 'compare');

      await clickButton(desktop, "dialog[contains(@class,'compare-panel')]", choice);
      await fileOnDisk(path.join(remembered.journal, copy), (t) => t === null);
      const text = await fileOnDisk(day, (t) => t?.startsWith(expected(ours, copy)) === true);
      if (choice === 'Keep both') expect(text).toContain('today, from elsewhere');
      await waitFor(
        desktop,
        "return window.__dovrelStore.store.getUi().conflicts.length === 0 && !document.querySelector('.conflict-alert')",
        'the conflict settled',
      );
      const kept = await keptTexts(desktop, remembered.journal);
      expect(kept).toContain(ours);
      expect(kept).toContain('today, from elsewhere\n');
      expect((await readdir(path.join(remembered.journal, 'journals'))).sort()).toEqual([
        `${TODAY}.md`,
      ]);
    },
  );

  it('planted before the start is announced in the sidebar and, once it is closed, the column', async () => {
    const copy = `journals/${TODAY}.conflict-20261216-102205.md`;
    const remembered = await makeJournal({
      ...stateToFiles(journalOf('today\n')),
      [copy]: 'the sync tool kept this\n',
    });
    const desktop = await start(remembered);
    await waitFor(
      desktop,
      "return !!document.querySelector('.app.rail-open .rail-conflicts') || !!document.querySelector('.conflict-alert')",
      'the planted conflict announced',
    );
    expect((await ui(desktop)).conflicts.map((c) => c.path)).toEqual([copy]);
    await picture(desktop, 'planted-sidebar');
    // The box holds its text: the path breaks inside it instead of running out.
    const fits = await desktop.driver.executeScript<boolean>(`
      const box = document.querySelector('.rail-conflicts');
      return !box || box.scrollWidth <= box.clientWidth + 1;`);
    expect(fits).toBe(true);
    await closeSidebar(desktop);
    await waitFor(desktop, "return !!document.querySelector('.conflict-alert')", 'the column line');
    await picture(desktop, 'planted-column');
  });
});

describe('the history of a day', () => {
  it('written in three sessions shows three versions; restoring the first keeps the replaced text', async () => {
    const remembered = await makeJournal({});
    await mkdir(remembered.journal, { recursive: true });
    const day = path.join(remembered.journal, DAY_FILE);
    for (const words of ['first session', ' second', ' third']) {
      const desktop = await start(remembered);
      await desktop.driver.findElement(By.css('.editor-face')).click();
      await desktop.driver.actions().sendKeys(Key.END, words).perform();
      await fileOnDisk(day, (t) => t?.trimEnd().endsWith(words.trim()) === true);
      await close(desktop);
    }
    const desktop = await start(remembered);
    await desktop.driver.findElement(By.css('.editor-face')).click();
    await desktop.driver.actions().keyDown(Key.CONTROL).sendKeys('h').keyUp(Key.CONTROL).perform();
    await waitFor(
      desktop,
      "return document.querySelectorAll('.history-panel[open] .history-item').length === 3",
      'three versions in the history',
    );
    const labels = await desktop.driver.executeScript<string[]>(
      "return [...document.querySelectorAll('.history-why')].map((e) => e.textContent)",
    );
    expect(labels[0]).toBe('today’s text');
    expect(labels.slice(1).every((label) => label.startsWith('writing session, '))).toBe(true);
    await desktop.driver.executeScript(
      "[...document.querySelectorAll('.history-item')].at(-1).click()",
    );
    await waitFor(
      desktop,
      "return !!document.querySelector('.history-panel .marked-lines .line-new')",
      'the differences to today marked',
    );
    await picture(desktop, 'dialog');
    await clickButton(desktop, "dialog[contains(@class,'history-panel')]", 'Restore this version');
    await waitFor(
      desktop,
      "return document.querySelector('.editor-face').value.trimEnd() === 'first session'",
      'the first version back in the editor',
    );
    await fileOnDisk(day, (t) => t?.trimEnd() === 'first session');
    await waitFor(desktop, 'return true', 'the write');
    const kept = await keptTexts(desktop, remembered.journal);
    expect(kept.map((t) => t.trimEnd())).toContain('first session second third');
    // The restore was typed into the editor: its undo takes it back.
    await desktop.driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitFor(
      desktop,
      "return document.querySelector('.editor-face').value.trimEnd() === 'first session second third'",
      'the restore undone',
    );
  });
});

describe('a history that cannot be written', () => {
  it('never stops the day from saving, and says so once', async () => {
    const remembered = await makeJournal({ ...stateToFiles(journalOf('today\n')) });
    // Where the history's folder should be lies a file: nothing can be written there.
    await mkdir(path.join(remembered.data, 'app.dovrel.journal'), { recursive: true });
    await writeFile(path.join(remembered.data, 'app.dovrel.journal/history'), 'in the way');
    const desktop = await start(remembered);
    const day = path.join(remembered.journal, DAY_FILE);
    await desktop.driver.findElement(By.css('.editor-face')).click();
    await desktop.driver.actions().sendKeys(Key.END, ' one').perform();
    await fileOnDisk(day, (t) => t?.includes('one') === true);
    await waitFor(
      desktop,
      "return (window.__dovrelStore.store.getUi().notice?.text ?? '').startsWith('The history cannot keep')",
      'the history says it cannot keep versions',
    );
    const first = (await ui(desktop)).notice!;
    // A second session (the day left and taken up again) saves too and says nothing more.
    await desktop.driver
      .actions()
      .keyDown(Key.ALT)
      .sendKeys(Key.ARROW_LEFT)
      .keyUp(Key.ALT)
      .perform();
    await waitFor(
      desktop,
      `return !!document.querySelector('time[datetime="${addDays(TODAY, -1)}"]')`,
      'the day before',
    );
    await desktop.driver
      .actions()
      .keyDown(Key.ALT)
      .sendKeys(Key.ARROW_RIGHT)
      .keyUp(Key.ALT)
      .perform();
    await waitFor(desktop, `return !!document.querySelector('time[datetime="${TODAY}"]')`, 'today');
    await desktop.driver.findElement(By.css('.editor-face')).click();
    await desktop.driver.actions().sendKeys(Key.END, ' two').perform();
    await fileOnDisk(day, (t) => t?.includes('two') === true);
    const after = await ui(desktop);
    expect(after.notice?.id).toBe(first.id);
    expect(after.persistError).toBeNull();
  });
});

/** Leaves today for the day before and comes back, which ends the writing session. */
async function leaveAndReturn(desktop: Desktop): Promise<void> {
  await desktop.driver.actions().keyDown(Key.ALT).sendKeys(Key.ARROW_LEFT).keyUp(Key.ALT).perform();
  await waitFor(
    desktop,
    `return !!document.querySelector('time[datetime="${addDays(TODAY, -1)}"]')`,
    'the day before',
  );
  await desktop.driver
    .actions()
    .keyDown(Key.ALT)
    .sendKeys(Key.ARROW_RIGHT)
    .keyUp(Key.ALT)
    .perform();
  await waitFor(desktop, `return !!document.querySelector('time[datetime="${TODAY}"]')`, 'today');
  await desktop.driver.findElement(By.css('.editor-face')).click();
}

/** Runs a system command; true when it succeeded. */
function run(command: string, ...args: string[]): boolean {
  return spawnSync(command, args, { stdio: 'ignore' }).status === 0;
}

describe('a data folder that fails while typing', () => {
  it.for<[string, (data: string) => boolean]>([
    // The rest of the small file system is taken by another file: dd ends when it is full.
    [
      'full',
      (folder: string) => !run('dd', 'if=/dev/zero', `of=${folder}/filler`, 'bs=4k', 'status=none'),
    ],
    ['read-only', (folder: string) => run('mount', '-o', 'remount,ro', folder)],
  ])(
    'when %s, the day still saves and the history says once that it cannot keep versions',
    async ([, breakIt], context) => {
      const remembered = await makeJournal({ ...stateToFiles(journalOf('today\n')) });
      // A small file system of its own for the history's folder (root only; permission bits
      // stop nothing for root, so a mount is the way to make it full or read-only).
      const history = path.join(remembered.data, 'app.dovrel.journal/history');
      await mkdir(history, { recursive: true });
      if (!run('mount', '-t', 'tmpfs', '-o', 'size=512k', 'tmpfs', history)) {
        context.skip();
        return;
      }
      cleanups.push(async () => {
        for (let i = 0; i < 20 && !run('umount', history); i++) {
          await new Promise((done) => setTimeout(done, 200));
        }
      });
      const desktop = await start(remembered);
      const day = path.join(remembered.journal, DAY_FILE);
      await desktop.driver.findElement(By.css('.editor-face')).click();
      await desktop.driver.actions().sendKeys(Key.END, ' one').perform();
      await fileOnDisk(day, (t) => t?.includes('one') === true);
      // The first session's version went in while the folder worked.
      await waitFor(
        desktop,
        'return window.__dovrelStore.store.history.list(' +
          JSON.stringify(DAY_FILE) +
          ').then((v) => v.length === 1)',
        'the first version kept',
      );
      expect(breakIt(history)).toBe(true);
      for (const words of [' two', ' three']) {
        await leaveAndReturn(desktop);
        await desktop.driver.actions().sendKeys(Key.END, words).perform();
        await fileOnDisk(day, (t) => t?.includes(words.trim()) === true);
      }
      const said = await desktop.driver.executeScript<number>(
        "return [...document.querySelectorAll('.status-line')].filter((e) => e.textContent.startsWith('The history cannot keep')).length",
      );
      const snapshot = await ui(desktop);
      expect(snapshot.notice?.text ?? '').toMatch(/^The history cannot keep/);
      expect(said).toBe(1);
      expect(snapshot.persistError).toBeNull();
      expect(await readFile(day, 'utf8')).toContain('one two three');
    },
  );
});
