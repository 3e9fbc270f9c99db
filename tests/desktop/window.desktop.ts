/**
 * The window in the real program remembers its size and place across starts, in its own file
 * beside the settings, and opens at its first size when that file is damaged.
 */
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { makeRememberedJournal, startDesktop, type Desktop } from './harness';

const cleanups: (() => Promise<void>)[] = [];

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/** A configuration folder that outlives one start of the program, with a remembered journal. */
async function lastingConfig(): Promise<{ config: string; settings: string; windowFile: string }> {
  const { root, config } = await makeRememberedJournal({}, 'dovrel-window-');
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  const folder = path.join(config, 'app.dovrel.journal');
  return {
    config,
    settings: path.join(folder, 'settings.json'),
    windowFile: path.join(folder, 'window.json'),
  };
}

async function start(config: string): Promise<Desktop> {
  const desktop = await startDesktop({ env: { XDG_CONFIG_HOME: config } });
  cleanups.push(() => desktop.stop());
  return desktop;
}

/** Closes the window as the window manager's close button does, and waits for the process. */
async function close(desktop: Desktop) {
  desktop.requestClose();
  expect(await desktop.waitForExit(20_000)).toBe(0);
}

async function innerSize(desktop: Desktop) {
  return desktop.driver.executeScript<[number, number]>(
    'return [window.innerWidth, window.innerHeight]',
  );
}

describe('the window across starts', () => {
  it('opens again at the size and place it was closed at, the settings untouched', async () => {
    const { config, settings, windowFile } = await lastingConfig();
    const settingsBefore = await readFile(settings, 'utf8');

    const first = await start(config);
    await first.driver.manage().window().setRect({ x: 70, y: 50, width: 900, height: 640 });
    await expect.poll(() => innerSize(first), { timeout: 10_000 }).toEqual([900, 640]);
    await close(first);
    expect(JSON.parse(await readFile(windowFile, 'utf8'))).toEqual({
      width: 900,
      height: 640,
      x: 70,
      y: 50,
      maximized: false,
    });
    expect(await readFile(settings, 'utf8')).toBe(settingsBefore);

    const second = await start(config);
    expect(await innerSize(second)).toEqual([900, 640]);
    const rect = await second.driver.manage().window().getRect();
    expect([rect.x, rect.y]).toEqual([70, 50]);
  });

  it.each([
    ['damaged', '{"width": 900, "height'],
    ['of the wrong shape', '{"width": "wide", "height": 640}'],
  ])('opens at its first size when the file is %s', async (_, text) => {
    const { config, windowFile } = await lastingConfig();
    await writeFile(windowFile, text);
    const desktop = await start(config);
    expect(await innerSize(desktop)).toEqual([1100, 760]);
    // Closing writes the file anew.
    await close(desktop);
    expect(JSON.parse(await readFile(windowFile, 'utf8'))).toMatchObject({
      width: 1100,
      height: 760,
    });
  });
});
