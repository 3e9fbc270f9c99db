/**
 * The update flow in the real program: its update service against a loopback HTTPS server that
 * serves signed releases (releaseServer.ts). Stalled transfers are in updateStalls.desktop.ts.
 */
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type Desktop } from './harness';
import {
  startReleaseServer,
  stopReleaseServer,
  updateTexts,
  watchUntil,
  type ReleaseServer,
} from './releaseServer';

describe('the update flow in the program', () => {
  let server: ReleaseServer;
  let desktop: Desktop | undefined;

  beforeAll(async () => {
    server = await startReleaseServer();
  });

  afterAll(async () => {
    await desktop?.stop();
    await stopReleaseServer(server);
  });

  const endpoint = (name: string) => `https://127.0.0.1:${server.port}/${name}`;

  it('"Check for Updates" shows "No updates available." when the server has no newer version', async () => {
    desktop = await startDesktop({
      env: { ...server.env, DOVREL_TEST_UPDATE_ENDPOINT: endpoint('current.json') },
    });
    const { driver } = desktop;
    // The automatic check at start finds nothing and says nothing.
    await watchUntil(driver, (texts) => texts.rail === 'Check for Updates');
    expect((await updateTexts(driver)).banner).toBeNull();

    await driver.findElement(By.css('.rail-update button')).click();
    const seen = await watchUntil(driver, (texts) =>
      texts.rail.startsWith('No updates available.'),
    );
    expect(seen.at(-1)).toEqual({
      rail: 'No updates available. | Check for Updates',
      banner: null,
    });
    await desktop.stop();
    desktop = undefined;
  });

  it('downloads a newer version with its progress and offers "Restart to Update"', async () => {
    desktop = await startDesktop({
      env: { ...server.env, DOVREL_TEST_UPDATE_ENDPOINT: endpoint('newer.json') },
    });
    const { driver } = desktop;
    const seen = await watchUntil(
      driver,
      (texts) => texts.banner?.includes('Restart to Update') === true,
    );
    const progress = seen
      .map((texts) => /Downloading Update… (\d+)%/.exec(texts.banner ?? '')?.[1])
      .filter((percent) => percent !== undefined)
      .map(Number);
    expect(progress.length).toBeGreaterThan(1);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
    expect(
      seen.some((texts) => texts.banner?.startsWith('Version 0.2.0 | Downloading Update…')),
    ).toBe(true);
    expect(seen.at(-1)).toEqual({
      rail: 'Version 0.2.0 is ready. | Restart to Update',
      // The banner also has its close button.
      banner: 'Version 0.2.0 is ready. | Restart to Update | ×',
    });
    const button = await driver.findElement(By.css('.update-banner button'));
    expect(await button.getAttribute('class')).toBe('ghost update-go');
    expect(await readFile(server.env.DOVREL_TEST_UPDATE_TARGET!, 'utf8')).toBe('not the program');
  });

  it('"Try again" after the kept download failed its second check downloads it again and installs', async () => {
    // The service keeps its download in the temporary folder, here one the test can reach.
    await desktop?.stop();
    const temporary = path.join(server.folder, 'program-tmp');
    await mkdir(temporary, { recursive: true });
    await writeFile(server.env.DOVREL_TEST_UPDATE_TARGET!, 'not the program');
    desktop = await startDesktop({
      env: {
        ...server.env,
        DOVREL_TEST_UPDATE_ENDPOINT: endpoint('newer.json'),
        TMPDIR: temporary,
      },
    });
    const { driver } = desktop;
    await watchUntil(driver, (texts) => texts.banner?.includes('Restart to Update') === true);
    const kept = (await readdir(temporary)).filter((name) => name.startsWith('dovrel-update-'));
    expect(kept).toHaveLength(1);
    await writeFile(path.join(temporary, kept[0]!), 'changed while it waited');

    await driver.findElement(By.css('.update-banner button')).click();
    await watchUntil(
      driver,
      (texts) => texts.banner?.includes('Could not install the update.') === true,
    );
    expect(await readFile(server.env.DOVREL_TEST_UPDATE_TARGET!, 'utf8')).toBe('not the program');

    await driver.findElement(By.css('.update-banner button')).click();
    const release = await readFile(path.join(server.folder, 'release.bin'));
    const deadline = Date.now() + 30_000;
    while (!(await readFile(server.env.DOVREL_TEST_UPDATE_TARGET!)).equals(release)) {
      if (Date.now() > deadline) throw new Error('"Try again" never installed the release');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  });
});
