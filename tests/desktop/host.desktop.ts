/**
 * The native host as the page meets it: the page served from the asset table under its content
 * security policy, the thirteen commands through the real bridge, the window's close request, and
 * the real GTK file dialogs driven by keyboard.
 */
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { decodePng } from './png';
import { startDesktop, type Desktop, type DesktopOptions, type Outcome } from './harness';

const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A failure as the page must see it: a plain string, never an Error object. */
function failure(error: string): Outcome {
  return { ok: false, error, errorType: 'string', isErrorObject: false };
}

const NULL_RESULT: Outcome = { ok: true, value: null };

describe('the page', () => {
  let desktop: Desktop;
  beforeAll(async () => {
    desktop = await startDesktop();
  });
  afterAll(() => desktop?.stop());

  it('loads index.html from the asset table on its own origin, with the bridge', async () => {
    expect(await desktop.driver.getCurrentUrl()).toBe('dovrel://app/index.html');
    expect(await desktop.driver.getTitle()).toBe('Dovrel');
    const page = await desktop.driver.executeAsyncScript<Record<string, unknown>>(`
      const done = arguments[0];
      const script = document.querySelector('script[type=module][src]');
      Promise.all([fetch('/index.html'), fetch(script.src)]).then(([html, js]) => done({
        root: document.getElementById('root') !== null,
        bridge: Object.keys(window.__dovrel),
        frozen: Object.isFrozen(window.__dovrel),
        scriptUrl: script.src,
        htmlType: html.headers.get('content-type'),
        policy: html.headers.get('content-security-policy'),
        scriptType: js.headers.get('content-type'),
        scriptPolicy: js.headers.get('content-security-policy'),
        spellcheck: (() => {
          const field = document.createElement('textarea');
          document.body.append(field);
          const on = field.spellcheck;
          field.remove();
          return on;
        })(),
      }));
    `);
    expect(page).toMatchObject({
      root: true,
      frozen: true,
      htmlType: 'text/html; charset=utf-8',
      policy:
        "default-src 'self'; connect-src 'self'; style-src 'self' 'unsafe-inline'; " +
        "img-src 'self' data:; font-src 'self' data:",
      scriptType: 'text/javascript; charset=utf-8',
      scriptPolicy: null,
    });
    expect(page.bridge).toEqual(
      expect.arrayContaining(['invoke', 'onCloseRequested', 'destroyWindow']),
    );
    expect(page.scriptUrl).toMatch(/^dovrel:\/\/app\/assets\/.+\.js$/);
  });

  it('paints what the page draws', async () => {
    // A full-window probe in a colour the page never uses, shown after two frames.
    await desktop.driver.executeAsyncScript(`
      const done = arguments[0];
      const probe = document.createElement('div');
      probe.id = 'paint-probe';
      probe.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:rgb(255,0,255)';
      document.body.append(probe);
      requestAnimationFrame(() => requestAnimationFrame(() => done()));
    `);
    const picture = decodePng(Buffer.from(await desktop.driver.takeScreenshot(), 'base64'));
    await desktop.driver.executeScript("document.getElementById('paint-probe').remove()");
    expect([picture.width, picture.height]).toEqual([1100, 760]);
    for (const [x, y] of [
      [550, 380],
      [10, 10],
      [1090, 750],
    ] as const) {
      expect(picture.pixel(x, y).slice(0, 3)).toEqual([255, 0, 255]);
    }
  });

  it('starts at 1100 × 760 and cannot be made smaller than 720 × 520', async () => {
    const size = () =>
      desktop.driver.executeScript<[number, number]>(
        'return [window.innerWidth, window.innerHeight]',
      );
    expect(await size()).toEqual([1100, 760]);
    await desktop.driver.manage().window().setRect({ width: 400, height: 300 });
    const [width, height] = await size();
    expect(width).toBeGreaterThanOrEqual(720);
    expect(height).toBeGreaterThanOrEqual(520);
    await desktop.driver.manage().window().setRect({ width: 1100, height: 760 });
  });

  it('answers an unknown path with index.html', async () => {
    const same = await desktop.driver.executeAsyncScript<boolean>(`
      const done = arguments[0];
      Promise.all(['/index.html', '/journal/2024-05-01', '/', '/assets/'].map(
        (p) => fetch(p).then((r) => r.text()),
      )).then((texts) => done(texts.every((t) => t === texts[0])));
    `);
    expect(same).toBe(true);
    await desktop.driver.get('dovrel://app/journal/2024-05-01');
    expect(await desktop.driver.getTitle()).toBe('Dovrel');
    expect(
      await desktop.driver.executeScript(
        "return document.getElementById('root') !== null && typeof window.__dovrel.invoke",
      ),
    ).toBe('function');
    await desktop.driver.get('dovrel://app/index.html');
  });

  it('blocks inline script and eval by the content security policy', async () => {
    const result = await desktop.driver.executeAsyncScript<Record<string, unknown>>(`
      const done = arguments[0];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      window.inlineRan = false;
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.head.append(script);
      let evalBlocked = false;
      try { eval('1'); } catch (error) { evalBlocked = error instanceof EvalError; }
      setTimeout(() => done({ ran: window.inlineRan, violations, evalBlocked }), 300);
    `);
    expect(result.ran).toBe(false);
    expect(result.evalBlocked).toBe(true);
    expect(result.violations).toEqual(
      expect.arrayContaining([expect.stringMatching(/^script-src/)]),
    );
  });

  it('stays on its own origin: no navigation elsewhere, no new windows', async () => {
    const opened = await desktop.driver.executeScript<boolean>(`
      const child = window.open('https://example.org/');
      location.href = 'https://example.org/';
      return child !== null;
    `);
    expect(opened).toBe(false);
    await sleep(1000);
    expect(await desktop.driver.getCurrentUrl()).toBe('dovrel://app/index.html');
    expect((await desktop.driver.getAllWindowHandles()).length).toBe(1);
  });
});

describe('the thirteen commands through the bridge', () => {
  let desktop: Desktop;
  let remembered: string;
  beforeAll(async () => {
    // With a remembered folder the page's own start-up only reads the settings.
    desktop = await startDesktop({ dialogs: {}, dataDir: 'remembered' });
    remembered = path.join(desktop.folders.work, 'remembered');
  });
  afterAll(() => desktop?.stop());

  it('keep the settings file', async () => {
    const file = path.join(desktop.folders.config, 'app.dovrel.journal/settings.json');
    expect(await desktop.invoke('load_settings')).toEqual({
      ok: true,
      value: { dataDir: remembered, preferences: {} },
    });
    expect(await desktop.invoke('save_settings', { dataDir: '/home/a/My "Journal"' })).toEqual(
      NULL_RESULT,
    );
    expect(await readFile(file, 'utf8')).toBe('{\n  "dataDir": "/home/a/My \\"Journal\\""\n}');
    expect(await desktop.invoke('load_settings')).toEqual({
      ok: true,
      value: { dataDir: '/home/a/My "Journal"', preferences: {} },
    });
    await writeFile(file, '{"dataDir": "/a",\n "dataDir": "/b"}');
    expect(await desktop.invoke('load_settings')).toEqual(
      failure('parse error at line 2, column 10: duplicate member "dataDir"'),
    );
    expect(await desktop.invoke('save_settings', { dataDir: null })).toEqual(NULL_RESULT);
    expect(await desktop.invoke('load_settings')).toEqual({
      ok: true,
      value: { dataDir: null, preferences: {} },
    });
  });

  it('name the default folder and open folders in the file manager', async () => {
    const folder = path.join(desktop.folders.documents, 'Dovrel');
    // The page's own first start made the default folder; naming it must not make it again.
    await rm(folder, { recursive: true, force: true });
    expect(await desktop.invoke('default_data_dir')).toEqual({ ok: true, value: folder });
    expect(existsSync(folder)).toBe(false);

    const target = path.join(desktop.folders.work, '-journal & more');
    expect(await desktop.invoke('open_data_dir', { path: `  ${target}\t` })).toEqual(NULL_RESULT);
    expect(existsSync(target)).toBe(true);
    // One argument naming the folder: a file URI, or its path (always absolute, so never
    // taken for an option) where the handler asks for paths.
    const launches = await desktop.waitForOpened(1);
    expect(launches).toHaveLength(1);
    expect(launches[0]).toHaveLength(1);
    const handed = launches[0]?.[0] ?? '';
    expect(handed.startsWith('file://') ? fileURLToPath(handed) : handed).toBe(target);
    expect(await desktop.invoke('open_data_dir', { path: ' \u3000 ' })).toEqual(
      failure('Invalid folder.'),
    );
  });

  it('read, write and remove journal files', async () => {
    const root = path.join(desktop.folders.work, 'journal');
    expect(await desktop.invoke('read_tree', { root })).toEqual({
      ok: true,
      value: { files: {}, missing: true, versions: {} },
    });
    const files = {
      'journals\\2024-05-01.md': '/idea buy a lamp\n\n',
      'notebooks/idea.md': '2024-05-01 — buy a lamp\n\n',
      'dovrel.json': '{"version":2}',
    };
    // The root was not there: the answer says it was made.
    expect(await desktop.invoke('write_files', { root, files })).toEqual({
      ok: true,
      value: { createdRoot: true },
    });
    expect(await desktop.invoke('read_tree', { root })).toEqual({
      ok: true,
      value: {
        files: {
          'journals/2024-05-01.md': '/idea buy a lamp\n\n',
          'notebooks/idea.md': '2024-05-01 — buy a lamp\n\n',
          'dovrel.json': '{"version":2}',
        },
        missing: false,
        // Each file's version is the SHA-256 of its bytes.
        versions: {
          'journals/2024-05-01.md': sha256('/idea buy a lamp\n\n'),
          'notebooks/idea.md': sha256('2024-05-01 — buy a lamp\n\n'),
          'dovrel.json': sha256('{"version":2}'),
        },
      },
    });
    expect(
      await desktop.invoke('write_files', { root, files: { 'journals/../../x.md': 'x' } }),
    ).toEqual(failure('Invalid journal path.'));
    expect(
      await desktop.invoke('remove_files', { root, paths: ['dovrel.json', 'journals/none.md'] }),
    ).toEqual(NULL_RESULT);
    expect(readdirSync(root).sort()).toEqual(['journals', 'notebooks']);
  });

  it('answer dialogs and read and write only the chosen text files', async () => {
    const exported = path.join(desktop.folders.work, 'export/dovrel.md');
    await desktop.setDialogAnswers({
      pick_folder: desktop.folders.work,
      pick_save_file: exported,
      pick_open_file: exported,
    });
    expect(await desktop.invoke('pick_folder')).toEqual({ ok: true, value: desktop.folders.work });
    expect(await desktop.invoke('pick_save_file', { defaultName: 'dovrel.md' })).toEqual({
      ok: true,
      value: exported,
    });
    expect(
      await desktop.invoke('write_text_file', { path: exported, contents: '# Journal\r\n' }),
    ).toEqual(NULL_RESULT);
    expect(readFileSync(exported, 'utf8')).toBe('# Journal\r\n');
    expect(readdirSync(path.dirname(exported))).toEqual(['dovrel.md']);
    expect(await desktop.invoke('pick_open_file')).toEqual({ ok: true, value: exported });
    expect(await desktop.invoke('read_text_file', { path: exported })).toEqual({
      ok: true,
      value: '# Journal\r\n',
    });
    expect(await desktop.invoke('read_text_file', { path: '/etc/hostname' })).toEqual(
      failure('Only the file chosen in the open dialog can be read.'),
    );

    await desktop.setDialogAnswers({
      pick_folder: null,
      pick_save_file: null,
      pick_open_file: null,
    });
    for (const [command, args] of [
      ['pick_folder', {}],
      ['pick_save_file', { defaultName: 'x.md' }],
      ['pick_open_file', {}],
    ] as const) {
      expect(await desktop.invoke(command, args)).toEqual(NULL_RESULT);
    }
    expect(await desktop.invoke('write_text_file', { path: exported, contents: 'x' })).toEqual(
      failure('Only the file chosen in the save dialog can be written.'),
    );
  });

  it('open web links as one argument, and refuse others', async () => {
    const before = (await desktop.opened()).length;
    const link = 'https://example.org/search?q=a&b=c|d;e$(f)';
    expect(await desktop.invoke('open_url', { url: ` ${link} ` })).toEqual(NULL_RESULT);
    const launches = await desktop.waitForOpened(before + 1);
    expect(launches.slice(before)).toEqual([[link]]);
    for (const url of ['HTTPS://example.org', 'mailto:a@example.org', 'file:///etc/passwd']) {
      expect(await desktop.invoke('open_url', { url })).toEqual(failure('Invalid url.'));
    }
  });

  it('refuse unknown commands and bad arguments with a plain text', async () => {
    expect(await desktop.invoke('read_dir', { root: '/' })).toEqual(
      failure('Unknown command "read_dir".'),
    );
    expect(await desktop.invoke('read_tree', {})).toEqual(
      failure('The command "read_tree" needs the argument "root".'),
    );
    const root = path.join(desktop.folders.work, 'never');
    expect(await desktop.invoke('write_files', { root, files: { a: 1 } })).toEqual(
      failure('The argument "files" of "write_files" must be an object of texts.'),
    );
    expect(existsSync(root)).toBe(false);
  });
});

/** The host's web content process; killing it leaves a page that never listens. */
function webProcessOf(hostPid: number): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === hostPid && name.startsWith('WebKitWebProces')) return Number(entry);
    } catch {
      // the process ended meanwhile
    }
  }
  throw new Error('no web process');
}

describe('closing the window', () => {
  const running: Desktop[] = [];
  const start = async (options?: DesktopOptions) => {
    const desktop = await startDesktop(options);
    running.push(desktop);
    return desktop;
  };
  afterEach(async () => {
    for (const desktop of running.splice(0)) await desktop.stop();
  });

  it('announces the request to the page, which saves and destroys the window', async () => {
    const desktop = await start();
    const root = path.join(desktop.folders.work, 'journal');
    await desktop.driver.executeScript(
      `const root = arguments[0];
       window.__dovrel.onCloseRequested(() => {
         window.__dovrel
           .invoke('write_files', { root, files: { 'dovrel.json': '{"saved at close":true}' } })
           .then(() => window.__dovrel.destroyWindow());
       });`,
      root,
    );
    desktop.requestClose();
    expect(await desktop.waitForExit()).toBe(0);
    expect(readFileSync(path.join(root, 'dovrel.json'), 'utf8')).toBe('{"saved at close":true}');
  });

  it('closes on a second request when the page does not listen', async () => {
    const desktop = await start();
    process.kill(webProcessOf(desktop.hostPid), 'SIGKILL');
    await sleep(500);
    desktop.requestClose();
    await sleep(500);
    expect(desktop.isRunning()).toBe(true);
    desktop.requestClose();
    expect(await desktop.waitForExit()).toBe(0);
  });

  it('closes after a few seconds when the page does not listen', async () => {
    const desktop = await start();
    process.kill(webProcessOf(desktop.hostPid), 'SIGKILL');
    await sleep(500);
    const requested = Date.now();
    desktop.requestClose();
    await sleep(1000);
    expect(desktop.isRunning()).toBe(true);
    expect(await desktop.waitForExit(20_000)).toBe(0);
    expect(Date.now() - requested).toBeGreaterThanOrEqual(2500);
  });
});

describe('the real file dialogs, by keyboard', () => {
  let desktop: Desktop;
  beforeAll(async () => {
    desktop = await startDesktop();
  });
  afterAll(() => desktop?.stop());

  const xdotool = (...args: string[]) =>
    execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10_000 }).trim();
  const visibleWindows = () => {
    try {
      return xdotool('search', '--onlyvisible', '--pid', String(desktop.hostPid)).split('\n');
    } catch {
      return []; // xdotool exits 1 when it finds nothing
    }
  };

  /** The title of the dialog `answerDialog` answered last. */
  let dialogTitle = '';

  /**
   * Starts a dialog command without waiting for it, gives the dialog the keyboard focus, types
   * the keys and answers what the command settled with.
   */
  async function answerDialog(
    command: string,
    args: Record<string, unknown>,
    keys: (string | { type: string })[],
  ): Promise<unknown> {
    const before = visibleWindows();
    await desktop.driver.executeScript(
      `window.dialogAnswer = undefined;
       window.__dovrel.invoke(arguments[0], arguments[1]).then(
         (value) => { window.dialogAnswer = { value }; },
         (error) => { window.dialogAnswer = { error }; });`,
      command,
      args,
    );
    let dialog: string | undefined;
    for (let tries = 0; !dialog && tries < 100; tries += 1) {
      await sleep(100);
      dialog = visibleWindows().find((window) => !before.includes(window));
    }
    if (!dialog) throw new Error(`no dialog appeared for ${command}`);
    dialogTitle = xdotool('getwindowname', dialog);
    xdotool('windowfocus', '--sync', dialog);
    await sleep(300);
    for (const key of keys) {
      if (typeof key === 'string') xdotool('key', '--delay', '50', key);
      else xdotool('type', '--delay', '20', key.type);
      await sleep(200);
    }
    for (let tries = 0; tries < 100; tries += 1) {
      const answer = await desktop.driver.executeScript<unknown>('return window.dialogAnswer');
      if (answer !== undefined && answer !== null) return answer;
      await sleep(100);
    }
    throw new Error(`${command} did not settle`);
  }

  it('folder: titled for the journal, it starts in the journal folder, which Enter chooses', async () => {
    const journal = path.join(desktop.folders.work, 'the journal');
    await mkdir(journal, { recursive: true });
    // The start-up load remembers the default folder before the shell is drawn.
    await desktop.driver.wait(
      async () => (await desktop.driver.findElements(By.css('.app'))).length > 0,
      20_000,
    );
    expect(await desktop.invoke('save_settings', { dataDir: journal })).toEqual({
      ok: true,
      value: null,
    });
    expect(await answerDialog('pick_folder', {}, ['Return'])).toEqual({ value: journal });
    expect(dialogTitle).toBe('Choose the journal folder');
  });

  it('import: titled for an export, it starts in the documents folder', async () => {
    const file = path.join(desktop.folders.documents, 'an export.md');
    await writeFile(file, '2024-05-01\n\nday text\n');
    expect(
      await answerDialog('pick_open_file', {}, ['ctrl+l', { type: 'an export.md' }, 'Return']),
    ).toEqual({
      value: file,
    });
    expect(dialogTitle).toBe('Import a journal export');
  });

  it('open: a path typed into the location field, then read through read_text_file', async () => {
    const file = path.join(desktop.folders.work, 'notes/import me.md');
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, '2024-05-01\n\nday text\n');
    expect(await answerDialog('pick_open_file', {}, ['ctrl+l', { type: file }, 'Return'])).toEqual({
      value: file,
    });
    expect(await desktop.invoke('read_text_file', { path: file })).toEqual({
      ok: true,
      value: '2024-05-01\n\nday text\n',
    });
  });

  it('save: titled for the export, the name field holds the default name, in documents', async () => {
    const name = `dovrel-${Date.now()}.md`;
    const answer = (await answerDialog('pick_save_file', { defaultName: name }, ['Return'])) as {
      value: string;
    };
    expect(answer.value).toBe(path.join(desktop.folders.documents, name));
    expect(dialogTitle).toBe('Export the journal');
    expect(existsSync(answer.value)).toBe(false);
  });

  it('cancelled with Escape answers null', async () => {
    expect(await answerDialog('pick_folder', {}, ['Escape'])).toEqual({ value: null });
    expect(await answerDialog('pick_open_file', {}, ['Escape'])).toEqual({ value: null });
  });

  it('the question: Enter alone answers Cancel, Escape too, and its own button answers true', async () => {
    const question = {
      message: 'Replace the whole journal with “older.md”?',
      accept: 'Replace',
    };
    expect(await answerDialog('confirm', question, ['Return'])).toEqual({ value: false });
    expect(await answerDialog('confirm', question, ['Escape'])).toEqual({ value: false });
    expect(await answerDialog('confirm', question, ['Tab', 'Return'])).toEqual({ value: true });
  });

  /** Right-clicks the element with real pointer events; answers the windows that came up. */
  async function rightClick(css: string): Promise<string[]> {
    const element = await desktop.driver.wait(until.elementLocated(By.css(css)), 15_000);
    const rect = await element.getRect();
    const [window] = visibleWindows();
    if (window === undefined) throw new Error('the program has no visible window');
    const geometry = xdotool('getwindowgeometry', '--shell', window);
    const at = (name: string) =>
      Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(geometry)?.[1] ?? 0);
    const before = visibleWindows();
    xdotool(
      'mousemove',
      '--sync',
      String(at('X') + Math.round(rect.x + rect.width / 2)),
      String(at('Y') + Math.round(rect.y + rect.height / 2)),
    );
    xdotool('click', '3');
    await sleep(700);
    return visibleWindows().filter((shown) => !before.includes(shown));
  }

  it('a right-click shows no menu outside a text field, and the edit menu in one', async () => {
    expect(await rightClick('aside.rail .rail-head')).toEqual([]);
    expect(await rightClick('.mast')).toEqual([]);
    const menus = await rightClick('.editor-face');
    expect(menus.length).toBeGreaterThan(0);
    xdotool('key', 'Escape');
    await sleep(300);
  });
});
