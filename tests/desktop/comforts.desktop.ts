/**
 * The reader's choices in the real program: the desktop's dark preference reaching the page, a
 * chosen theme kept in the settings file beside the journal folder and handed to the window,
 * printing through the toolkit's print dialog, and the spell checker's marks under a misspelt
 * word.
 */
import { execFileSync } from 'node:child_process';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By } from 'selenium-webdriver';
import { afterEach, describe, expect, it } from 'vitest';
import { hostBinary, startDesktop, withTimeout, type Desktop } from './harness';
import { decodePng } from './png';

const artifacts = path.resolve(import.meta.dirname, '../artifacts');

let desktop: Desktop | undefined;
const roots: string[] = [];
afterEach(async () => {
  await desktop?.stop();
  desktop = undefined;
  for (const root of roots.splice(0)) await rm(root, { recursive: true, force: true });
});

/**
 * Starts the program on an empty journal folder whose settings file holds `choices` besides it;
 * answers the settings file and the folder too.
 */
async function startWith(choices: Record<string, unknown>, env: Record<string, string> = {}) {
  const root = await mkdtemp(path.join(tmpdir(), 'dovrel-comforts-'));
  roots.push(root);
  const journal = path.join(root, 'Journal');
  await mkdir(journal, { recursive: true });
  const config = path.join(root, 'config');
  const settings = path.join(config, 'app.dovrel.journal/settings.json');
  await mkdir(path.dirname(settings), { recursive: true });
  await writeFile(settings, JSON.stringify({ dataDir: journal, ...choices }));
  const started = await startDesktop({ env: { XDG_CONFIG_HOME: config, ...env } });
  await waitForShell(started);
  return { started, settings, journal, root };
}

async function waitForShell(on: Desktop) {
  await withTimeout(
    on.driver.wait(async () => (await on.driver.findElements(By.css('.editor-face'))).length > 0),
    20_000,
    'the shell being drawn',
  );
}

/** What the page's colours are now: the system's preference and the paper under the text. */
function pageColours(on: Desktop) {
  return on.driver.executeScript<{ prefersDark: boolean; paper: string; theme: string | null }>(
    `return {
       prefersDark: matchMedia('(prefers-color-scheme: dark)').matches,
       paper: getComputedStyle(document.querySelector('.desk')).backgroundColor,
       theme: document.documentElement.getAttribute('data-theme'),
     }`,
  );
}

const DARK_PAPER = 'rgb(33, 29, 25)';
const LIGHT_PAPER = 'rgb(243, 239, 228)';

const xdotool = (...args: string[]) =>
  execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10_000 }).trim();

function visibleWindows(pid: number): string[] {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n');
  } catch {
    return []; // xdotool exits 1 when it finds nothing
  }
}

describe('the theme in the real program', () => {
  it('a dark GTK theme reaches the page as the system preference, and the page turns dark', async () => {
    desktop = await startDesktop({ env: { GTK_THEME: 'Adwaita:dark' } });
    await waitForShell(desktop);
    expect(await pageColours(desktop)).toEqual({
      prefersDark: true,
      paper: DARK_PAPER,
      theme: null,
    });
  });

  it("the desktop's colour scheme reaches the page, also when it changes while the program runs", async () => {
    const root = await mkdtemp(path.join(tmpdir(), 'dovrel-scheme-'));
    roots.push(root);
    const config = path.join(root, 'config');
    // GSettings' key file backend: the desktop's settings as a file the test can change.
    const keyfile = path.join(config, 'glib-2.0/settings/keyfile');
    await mkdir(path.dirname(keyfile), { recursive: true });
    // Written beside it and renamed into place, so the backend's file monitor sees one change.
    const scheme = async (value: string) => {
      await writeFile(`${keyfile}.new`, `[org/gnome/desktop/interface]\ncolor-scheme='${value}'\n`);
      await rename(`${keyfile}.new`, keyfile);
    };
    await scheme('prefer-dark');
    desktop = await startDesktop({
      env: { XDG_CONFIG_HOME: config, GSETTINGS_BACKEND: 'keyfile' },
    });
    await waitForShell(desktop);
    expect(await pageColours(desktop)).toEqual({
      prefersDark: true,
      paper: DARK_PAPER,
      theme: null,
    });
    await scheme('default');
    await desktop.driver.wait(async () => !(await pageColours(desktop!)).prefersDark, 10_000);
    expect(await pageColours(desktop)).toEqual({
      prefersDark: false,
      paper: LIGHT_PAPER,
      theme: null,
    });
  });

  it('a chosen theme is kept beside the folder, reaches the window, and the dialog changes it', async () => {
    const { started, settings, journal } = await startWith({ theme: 'dark', textSize: 125 });
    desktop = started;
    // The host hands the choice to GTK, which the web view passes on to the page.
    await desktop.driver.wait(async () => (await pageColours(started)).prefersDark, 10_000);
    expect(await pageColours(desktop)).toEqual({
      prefersDark: true,
      paper: DARK_PAPER,
      theme: 'dark',
    });
    const size = await desktop.driver.executeScript<string>(
      "return getComputedStyle(document.querySelector('.editor-face')).fontSize",
    );
    expect(size).toBe('26.25px');

    await desktop.driver.executeScript(
      "document.querySelector('.editor-face').dispatchEvent(new KeyboardEvent('keydown', { key: ',', ctrlKey: true, bubbles: true }))",
    );
    const light = await desktop.driver.wait(
      async () =>
        (await desktop!.driver.findElements(By.css('.settings-panel input[value="light"]')))[0],
      10_000,
    );
    await light!.click();
    await desktop.driver.wait(async () => !(await pageColours(started)).prefersDark, 10_000);
    expect(await pageColours(desktop)).toEqual({
      prefersDark: false,
      paper: LIGHT_PAPER,
      theme: 'light',
    });
    const kept = JSON.parse(await readFile(settings, 'utf8')) as Record<string, unknown>;
    expect(kept).toMatchObject({ dataDir: journal, theme: 'light', textSize: 125 });
  });
});

describe('a choice the settings file cannot keep', () => {
  it('still holds for the run, and the page says it will not outlast it', async () => {
    const { started, settings } = await startWith({});
    desktop = started;
    // A folder where the file was: the next save cannot replace it.
    await rm(settings);
    await mkdir(settings);
    await desktop.driver.executeScript(
      "document.querySelector('.editor-face').dispatchEvent(new KeyboardEvent('keydown', { key: '=', ctrlKey: true, bubbles: true }))",
    );
    await desktop.driver.wait(
      async () =>
        (await desktop!.driver.findElement(By.css('.status-line')).getText()).includes(
          'Could not save the settings.',
        ),
      10_000,
    );
    expect(
      await desktop.driver.executeScript(
        "return getComputedStyle(document.querySelector('.editor-face')).fontSize",
      ),
    ).toBe('23.1px');
  });
});

describe('the text size in the real program', () => {
  it("real Ctrl+= and Ctrl+Minus change the page's text size, never the view's own zoom", async () => {
    desktop = await startDesktop();
    await waitForShell(desktop);
    const sizes = () =>
      desktop!.driver.executeScript<{ font: string; width: number }>(
        `return {
           font: getComputedStyle(document.querySelector('.editor-face')).fontSize,
           width: window.innerWidth,
         }`,
      );
    const before = await sizes();
    const window = visibleWindows(desktop.hostPid)[0]!;
    xdotool('windowfocus', '--sync', window);
    xdotool('key', '--delay', '80', 'ctrl+equal', 'ctrl+plus');
    await desktop.driver.wait(async () => (await sizes()).font === '26.25px', 10_000);
    expect(await sizes()).toEqual({ font: '26.25px', width: before.width });
    xdotool('key', '--delay', '80', 'ctrl+minus', 'ctrl+0');
    await desktop.driver.wait(async () => (await sizes()).font === '21px', 10_000);
    expect(await sizes()).toEqual(before);
  });
});

describe('printing in the real program', () => {
  // A view under WebDriver's control never prints (WebKit drops the page's print request), so
  // the program runs on its own here and gets the key from the X server, as from a keyboard.
  it("Ctrl+P reaches the toolkit's print dialog, and Escape closes it", async () => {
    const root = await mkdtemp(path.join(tmpdir(), 'dovrel-print-'));
    roots.push(root);
    const child = spawn(hostBinary, [], {
      env: {
        ...process.env,
        HOME: path.join(root, 'home'),
        XDG_CONFIG_HOME: path.join(root, 'config'),
        XDG_DATA_HOME: path.join(root, 'data'),
        XDG_CACHE_HOME: path.join(root, 'cache'),
        GSETTINGS_BACKEND: 'memory',
        NO_AT_BRIDGE: '1',
      },
      stdio: 'ignore',
    });
    try {
      let main: string | undefined;
      for (let tries = 0; !main && tries < 300; tries += 1) {
        await sleep(100);
        main = visibleWindows(child.pid!).find(
          (window) => xdotool('getwindowname', window) === 'Dovrel',
        );
      }
      expect(main, 'the main window').toBeDefined();
      // The page takes the key once it has drawn the shell: the key is sent again until then.
      let dialog: string | undefined;
      for (let tries = 0; !dialog && tries < 40; tries += 1) {
        xdotool('windowfocus', '--sync', main!);
        xdotool('key', 'ctrl+p');
        for (let wait = 0; !dialog && wait < 10; wait += 1) {
          await sleep(100);
          dialog = visibleWindows(child.pid!).find(
            (window) => xdotool('getwindowname', window) === 'Print',
          );
        }
      }
      expect(dialog, 'a print dialog').toBeDefined();
      xdotool('windowfocus', '--sync', dialog!);
      xdotool('key', 'Escape');
      for (let tries = 0; tries < 100 && visibleWindows(child.pid!).includes(dialog!); tries += 1) {
        await sleep(100);
      }
      expect(visibleWindows(child.pid!)).not.toContain(dialog);
    } finally {
      child.kill('SIGKILL');
    }
  });
});

describe('spelling in the real program', () => {
  /** The layer's box of the text from `start` to `end`, in the window's pixels. */
  function layerBox(on: Desktop, start: number, end: number) {
    return on.driver.executeScript<{ left: number; right: number; top: number; bottom: number }>(
      `const [start, end] = arguments;
       const walker = document.createTreeWalker(document.querySelector('.highlight'), NodeFilter.SHOW_TEXT);
       let seen = 0;
       for (let node = walker.nextNode(); node; node = walker.nextNode()) {
         const length = node.textContent.length;
         if (start >= seen && end <= seen + length) {
           const range = document.createRange();
           range.setStart(node, start - seen);
           range.setEnd(node, end - seen);
           const box = range.getBoundingClientRect();
           return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
         }
         seen += length;
       }
       return null;`,
      start,
      end,
    );
  }

  /** How many of the pixels in the band under a box are the spell checker's red. */
  function redUnder(
    png: Buffer,
    box: { left: number; right: number; bottom: number; top: number },
  ) {
    const picture = decodePng(png);
    const height = box.bottom - box.top;
    let red = 0;
    for (let y = Math.round(box.bottom - height * 0.35); y < box.bottom + 4; y++) {
      for (let x = Math.round(box.left); x < box.right; x++) {
        const [r = 0, g = 0, b = 0] = picture.pixel(x, y);
        if (r > 150 && g < 110 && b < 110) red += 1;
      }
    }
    return red;
  }

  it("draws the engine's underline under a misspelt word, where the layer draws its glyphs", async () => {
    desktop = await startDesktop();
    await waitForShell(desktop);
    const face = await desktop.driver.findElement(By.css('.editor-face'));
    expect(await face.getAttribute('spellcheck')).toBe('true');
    const text = 'I saw teh house today ';
    await face.sendKeys(text);
    const misspelt = await layerBox(desktop, text.indexOf('teh'), text.indexOf('teh') + 3);
    const spelt = await layerBox(desktop, text.indexOf('house'), text.indexOf('house') + 5);
    // The checker marks a word once it is typed; it may take a moment.
    let png = Buffer.alloc(0);
    for (let tries = 0; tries < 40; tries++) {
      png = Buffer.from(await desktop.driver.takeScreenshot(), 'base64');
      if (redUnder(png, misspelt) > 4) break;
      await sleep(250);
    }
    expect(redUnder(png, misspelt)).toBeGreaterThan(4);
    expect(redUnder(png, spelt)).toBe(0);
    await mkdir(artifacts, { recursive: true });
    await writeFile(path.join(artifacts, 'desktop-spelling.png'), png);
  });

  it('draws none once spelling is switched off in the settings', async () => {
    const { started } = await startWith({ spellCheck: false });
    desktop = started;
    const face = await desktop.driver.findElement(By.css('.editor-face'));
    expect(await face.getAttribute('spellcheck')).toBe('false');
    const text = 'I saw teh house today ';
    await face.sendKeys(text);
    const misspelt = await layerBox(desktop, text.indexOf('teh'), text.indexOf('teh') + 3);
    await sleep(1500);
    const png = Buffer.from(await desktop.driver.takeScreenshot(), 'base64');
    expect(redUnder(png, misspelt)).toBe(0);
  });
});
