/**
 * The update service in the real program against a release server that stops answering: checks
 * and downloads that stall one after another fail one by one, and the program still answers.
 * The two cases wait mostly on the server's stalls, so they run at once, each in a program of its
 * own (neither types into a window).
 */
import { afterAll, beforeAll, describe, it } from 'vitest';
import { startDesktop } from './harness';
import {
  settle,
  startReleaseServer,
  stopReleaseServer,
  watchUntil,
  type ReleaseServer,
} from './releaseServer';

// A server that accepts and never answers, as on a hanging network. The stall limit is cut from
// thirty seconds to eleven, still longer than the ten idle seconds after which WebKit replaces the
// script context it reads message replies with: each answer comes after that.
const STALL_SECONDS = 11;
const STALLED = /^Could not reach the update server: .*(too slow|timed out)/i;

describe.concurrent('the update service when the server stalls', () => {
  let server: ReleaseServer;

  beforeAll(async () => {
    server = await startReleaseServer();
  });

  afterAll(async () => {
    await stopReleaseServer(server);
  });

  /** Starts the program with its update checks pointed at `name` on the stalling server. */
  const startStalled = (name: string) =>
    startDesktop({
      env: {
        ...server.env,
        DOVREL_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${server.port}/${name}`,
        DOVREL_TEST_UPDATE_STALL_SECONDS: String(STALL_SECONDS),
      },
    });

  it('survives update checks that stall, one after another, and still answers', async ({
    expect,
  }) => {
    const desktop = await startStalled('hang/latest.json');
    try {
      const { driver } = desktop;
      await driver.manage().setTimeouts({ script: (STALL_SECONDS + 15) * 1000 });
      // The automatic check at start stalls first; each of these waits for its turn.
      const stalls: string[] = [];
      while (stalls.length < 4) {
        const outcome = await settle(driver, 'checkUpdate');
        if (outcome === 'An update operation is already running.') {
          await new Promise((resolve) => setTimeout(resolve, 500));
          continue;
        }
        expect(outcome).toMatch(STALLED);
        stalls.push(outcome);
        expect(desktop.isRunning()).toBe(true);
      }
      expect(await desktop.invoke('default_data_dir')).toMatchObject({ ok: true });
      expect(desktop.isRunning()).toBe(true);
    } finally {
      await desktop.stop();
    }
  });

  it('survives downloads that stall, one after another, and still answers', async ({ expect }) => {
    const desktop = await startStalled('stalled-download.json');
    try {
      const { driver } = desktop;
      await driver.manage().setTimeouts({ script: (STALL_SECONDS + 15) * 1000 });
      // The automatic check finds the release and its download stalls; the page shows the failure.
      await watchUntil(
        driver,
        (texts) => texts.banner?.includes('Could not download the update.') === true,
        (STALL_SECONDS + 20) * 1000,
      );
      for (let round = 0; round < 2; round++) {
        expect(await settle(driver, 'checkUpdate')).toMatch(/^answered \{.*"version":"0.2.0"/);
        expect(await settle(driver, 'downloadUpdate')).toMatch(STALLED);
        expect(desktop.isRunning()).toBe(true);
      }
      expect(await desktop.invoke('default_data_dir')).toMatchObject({ ok: true });
      expect(desktop.isRunning()).toBe(true);
    } finally {
      await desktop.stop();
    }
  });
});
