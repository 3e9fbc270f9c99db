/**
 * The update flow in the real program: its update service against a loopback HTTPS server that
 * serves signed releases, with a certificate and a key pair made for this run. The program must
 * be a test build (CMake option DOVREL_UPDATE_TEST_OVERRIDES=ON), which takes the endpoint, the
 * trusted certificate, the public key and the install target from the environment.
 */
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { By, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, withTimeout, type Desktop } from './harness';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const serverScript = path.join(repository, 'host/update/tests/loopback_server.mjs');

interface ReleaseServer {
  readonly folder: string;
  readonly port: number;
  readonly env: Record<string, string>;
  readonly process: ChildProcess;
}

function run(program: string, args: string[]): void {
  execFileSync(program, args, { stdio: 'ignore', timeout: 20_000 });
}

/**
 * A manifest announcing `version`, by default downloaded slowly enough that its progress can be
 * seen.
 */
function manifest(version: string, port: number, signature: string, download = 'slow'): string {
  return JSON.stringify({
    version,
    notes: `Notes of ${version}`,
    pub_date: '2026-12-16T10:00:00Z',
    platforms: {
      'linux-x86_64': { url: `https://127.0.0.1:${port}/${download}/release.bin`, signature },
    },
  });
}

async function startReleaseServer(): Promise<ReleaseServer> {
  const folder = await mkdtemp(path.join(tmpdir(), 'dovrel-update-desktop-'));
  const file = (name: string) => path.join(folder, name);
  await writeFile(file('server.ext'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n');
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  run(
    'openssl',
    ['req', '-x509', ...ec, '-days', '2', '-subj', '/CN=Dovrel-Test-CA']
      .concat([
        '-addext',
        'basicConstraints=critical,CA:TRUE',
        '-addext',
        'keyUsage=critical,keyCertSign',
      ])
      .concat(['-keyout', file('ca.key'), '-out', file('ca.pem')]),
  );
  run('openssl', [
    'req',
    ...ec,
    '-subj',
    '/CN=127.0.0.1',
    '-keyout',
    file('server.key'),
    '-out',
    file('server.csr'),
  ]);
  run(
    'openssl',
    ['x509', '-req', '-days', '2', '-in', file('server.csr'), '-CA', file('ca.pem')].concat([
      '-CAkey',
      file('ca.key'),
      '-set_serial',
      '1',
      '-extfile',
      file('server.ext'),
      '-out',
      file('server.pem'),
    ]),
  );
  run('minisign', ['-G', '-W', '-p', file('release.pub'), '-s', file('release.key')]);
  // About 1 MB: sixteen 64 KiB steps, 150 ms apart.
  await writeFile(file('release.bin'), randomBytes(1_000_000));
  run('minisign', [
    '-S',
    '-s',
    file('release.key'),
    '-m',
    file('release.bin'),
    '-x',
    file('release.sig'),
    '-t',
    'dovrel 0.2.0 linux-x86_64 release.bin',
  ]);
  const signature = (await readFile(file('release.sig'))).toString('base64');

  const server = spawn(
    'node',
    [
      serverScript,
      '--root',
      folder,
      '--cert',
      file('server.pem'),
      '--key',
      file('server.key'),
    ].concat(['--lifetime', '600']),
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  const firstLine = await withTimeout(
    new Promise<string>((resolve) => {
      createInterface({ input: server.stdout }).once('line', resolve);
    }),
    10_000,
    'starting the loopback server',
  );
  const port = Number.parseInt(firstLine.replace('listening ', ''), 10);
  await writeFile(file('current.json'), manifest('0.1.0', port, signature));
  await writeFile(file('newer.json'), manifest('0.2.0', port, signature));
  await writeFile(file('stalled-download.json'), manifest('0.2.0', port, signature, 'hang'));
  await writeFile(file('install-target'), 'not the program');
  return {
    folder,
    port,
    process: server,
    env: {
      DOVREL_TEST_UPDATE_CA_BUNDLE: file('ca.pem'),
      DOVREL_TEST_UPDATE_PUBLIC_KEY: (await readFile(file('release.pub'))).toString('base64'),
      // Nothing in these tests installs; the target keeps the build's program safe regardless.
      DOVREL_TEST_UPDATE_TARGET: file('install-target'),
    },
  };
}

/** The texts of the rail and the banner, as the user reads them. */
async function updateTexts(driver: WebDriver): Promise<{ rail: string; banner: string | null }> {
  return driver.executeScript<{ rail: string; banner: string | null }>(
    `const text = (selector) => {
       const element = document.querySelector(selector);
       return element === null ? null : Array.from(element.children, (child) => child.textContent).join(' | ');
     };
     return { rail: text('.rail-update') ?? '', banner: text('.update-banner') };`,
  );
}

/** Polls the texts until `done` holds, recording every state seen on the way. */
async function watchUntil(
  driver: WebDriver,
  done: (texts: { rail: string; banner: string | null }) => boolean,
  timeout = 30_000,
): Promise<{ rail: string; banner: string | null }[]> {
  const seen: { rail: string; banner: string | null }[] = [];
  const deadline = Date.now() + timeout;
  for (;;) {
    const texts = await updateTexts(driver);
    if (seen.at(-1)?.rail !== texts.rail || seen.at(-1)?.banner !== texts.banner) seen.push(texts);
    if (done(texts)) return seen;
    if (Date.now() > deadline) {
      throw new Error(
        `the update views never reached the expected state; seen: ${JSON.stringify(seen)}` +
          ' (is the program a test build, configured with -DDOVREL_UPDATE_TEST_OVERRIDES=ON?)',
      );
    }
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
}

describe('the update flow in the program', () => {
  let server: ReleaseServer;
  let desktop: Desktop | undefined;

  beforeAll(async () => {
    server = await startReleaseServer();
  });

  afterAll(async () => {
    await desktop?.stop();
    server.process.kill();
    await rm(server.folder, { recursive: true, force: true });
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

  /**
   * Runs an update operation of the bridge and answers how it settled. The operation may wait
   * for one whole stall of the server first.
   */
  async function settle(driver: WebDriver, operation: string): Promise<string> {
    return driver.executeAsyncScript<string>(
      `const [operation, done] = arguments;
       const run = operation === 'checkUpdate'
         ? window.__dovrel.checkUpdate()
         : window.__dovrel.downloadUpdate(() => undefined);
       run.then((value) => done('answered ' + JSON.stringify(value)), (error) => done(String(error)));`,
      operation,
    );
  }

  // A server that accepts and never answers, as on a hanging network. The stall limit is cut
  // from thirty seconds to eleven, still longer than the ten idle seconds after which WebKit
  // replaces the script context it reads message replies with: each answer comes after that.
  const STALL_SECONDS = 11;
  const STALLED = /^Could not reach the update server: .*(too slow|timed out)/i;

  it('survives update checks that stall, one after another, and still answers', async () => {
    await desktop?.stop();
    desktop = await startDesktop({
      env: {
        ...server.env,
        DOVREL_TEST_UPDATE_ENDPOINT: endpoint('hang/latest.json'),
        DOVREL_TEST_UPDATE_STALL_SECONDS: String(STALL_SECONDS),
      },
    });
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
    await desktop.stop();
    desktop = undefined;
  });

  it('survives downloads that stall, one after another, and still answers', async () => {
    await desktop?.stop();
    desktop = await startDesktop({
      env: {
        ...server.env,
        DOVREL_TEST_UPDATE_ENDPOINT: endpoint('stalled-download.json'),
        DOVREL_TEST_UPDATE_STALL_SECONDS: String(STALL_SECONDS),
      },
    });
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
