/**
 * Pictures of the main views in the real program, kept under tests/artifacts for a person to look
 * at beside the browser's (tests/browser/screenshots.pw.ts): the day, the open sidebar, a
 * notebook with search hits, and the drawer of a narrow window. They assert nothing about pixels.
 */
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { addDays, todayKey } from '../../model/calendar';
import { makeRememberedJournal, startDesktop, withTimeout, type Desktop } from './harness';

const artifacts = path.resolve(import.meta.dirname, '../artifacts');

/** The journal folder's files: a few days, three keywords and their notebooks, around today. */
function journalFiles(today: string): Record<string, string> {
  const day = (n: number) => addDays(today, n);
  return {
    [`journals/${today}.md`]:
      'Slow morning. Coffee on the balcony while the street woke up.\n\n' +
      '/idea a reading lamp for the corner chair\n\tsomething warm, not too bright\n\n' +
      '/work-log sketched the sidebar\n\nStill to do: call the landlord about the window.',
    [`journals/${day(-1)}.md`]: '/reading finished the second part\n\n',
    [`journals/${day(-4)}.md`]: 'A quiet day.',
    [`journals/${day(-15)}.md`]: 'Rain.',
    [`journals/${day(-60)}.md`]: 'Last day before the trip.',
    'notebooks/idea.md':
      `${day(-12)} — a lamp with a linen shade\n\tfor the desk by the window\n\n` +
      `${day(-6)} — shelves above the radiator\n\n` +
      `${today} — a reading lamp for the corner chair\n\tsomething warm, not too bright\n\n`,
    'notebooks/reading.md': `${day(-1)} — finished the second part\n\n`,
    'notebooks/work-log.md': `${today} — sketched the sidebar\n\n`,
    'dovrel.json': JSON.stringify({
      version: 2,
      keywords: ['idea', 'work-log', 'reading'],
      filed: [
        `${today}\nidea\na reading lamp for the corner chair\nsomething warm, not too bright`,
        `${today}\nwork-log\nsketched the sidebar`,
        `${day(-1)}\nreading\nfinished the second part`,
      ],
    }),
  };
}

// Light as the desktop is by default, and dark under a dark GTK theme, which the page follows.
for (const [theme, env, prefix] of [
  ['light', {}, 'desktop'],
  ['dark', { GTK_THEME: 'Adwaita:dark' }, 'desktop-dark'],
] as const) {
  describe(`pictures of the desktop program, ${theme}`, () => {
    let desktop: Desktop;
    let root: string;

    beforeAll(async () => {
      const remembered = await makeRememberedJournal(journalFiles(todayKey()), 'dovrel-pictures-');
      root = remembered.root;
      desktop = await startDesktop({ env: { XDG_CONFIG_HOME: remembered.config, ...env } });
      await mkdir(artifacts, { recursive: true });
    });

    afterAll(async () => {
      await desktop?.stop();
      if (root) await rm(root, { recursive: true, force: true });
    });

    /** Runs a script in the page and waits two frames, so the picture shows its outcome. */
    async function act(script: string) {
      await desktop.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      ${script};
      document.fonts.ready.then(() =>
        requestAnimationFrame(() => requestAnimationFrame(() => done())));
    `);
    }

    /**
     * Saves what the window shows. The view takes its picture at its next presentation, which never
     * comes on a page at rest: a pixel in the corner flickers between two shades of the desk colour
     * meanwhile, too close to tell apart.
     */
    async function picture(name: string) {
      await act(`
      const tick = document.createElement('div');
      tick.id = 'picture-tick';
      tick.style.cssText =
        'position:fixed;right:0;bottom:0;width:1px;height:1px;z-index:2147483647;background:#1c1916';
      document.body.append(tick);
      window.pictureTick = setInterval(() => {
        tick.style.background = tick.style.background.endsWith('22)') ? '#1c1917' : '#1c1916';
      }, 30)`);
      const png = Buffer.from(
        await withTimeout(desktop.driver.takeScreenshot(), 20_000, `the picture ${name}`),
        'base64',
      );
      await desktop.driver.executeScript(
        "clearInterval(window.pictureTick); document.getElementById('picture-tick').remove()",
      );
      await writeFile(path.join(artifacts, `${prefix}-${name}.png`), png);
    }

    async function click(css: string, text?: string) {
      const candidates = await desktop.driver.findElements(By.css(css));
      for (const element of candidates) {
        if (text === undefined || (await element.getText()).trim().startsWith(text)) {
          await desktop.driver.executeScript('arguments[0].click()', element);
          return;
        }
      }
      throw new Error(`nothing to click at ${css} ${text ?? ''}`);
    }

    it('the day, the open sidebar, a notebook and the narrow drawer', async () => {
      const driver = desktop.driver;
      await withTimeout(
        driver.wait(async () => (await driver.findElements(By.css('.editor-face'))).length > 0),
        20_000,
        'the day being drawn',
      );
      await act("document.querySelector('.editor-face').blur()");
      await picture('sidebar-day');

      await click('button[aria-label="Hide sidebar"]');
      await picture('day');

      await click('button[aria-label="Show sidebar"]');
      // A year's months are drawn once it opens.
      await act(`document.querySelector('.journal-tree details').open = true`);
      await driver.wait(
        () =>
          driver.executeScript<boolean>(
            "return document.querySelector('.journal-tree details details') !== null",
          ),
        10_000,
      );
      await act(`document.querySelector('.journal-tree details details').open = true`);
      await picture('sidebar');

      await click('.nav-item', 'idea');
      await click('button[aria-label="Hide sidebar"]');
      const search = await driver.findElement(By.css('.notebook-search-field input'));
      await search.sendKeys('lamp');
      await withTimeout(
        driver.wait(async () => (await driver.findElements(By.css('.search-hit'))).length === 2),
        10_000,
        'the search hits',
      );
      await act("document.querySelector('.notebook-search-field input').blur()");
      await picture('notebook');
      await click('button[aria-label="Show sidebar"]');
      await click('.nav-item', 'Today');
      await driver.manage().window().setRect({ width: 800, height: 700 });
      await picture('drawer');
    });
  });
}
