/**
 * The release server of the update tests in the real program: a loopback HTTPS server that serves
 * signed releases, with a certificate and a key pair made for this run, and the ways the tests read
 * and drive the program's update views. The program must be a test build (CMake option
 * DOVREL_UPDATE_TEST_OVERRIDES=ON), which takes the endpoint, the trusted certificate, the public
 * key and the install target from the environment.
 */
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { WebDriver } from 'selenium-webdriver';
import { withTimeout } from './harness';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const serverScript = path.join(repository, 'host/update/tests/loopback_server.mjs');

export interface ReleaseServer {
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

/**
 * Starts the loopback HTTPS server with a certificate, a key pair and a signed release made for
 * this run, and the manifests the tests name: "current.json" (no newer version), "newer.json",
 * "stalled-download.json" (a newer version whose download hangs) and any path under "hang/".
 */
export async function startReleaseServer(): Promise<ReleaseServer> {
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
export async function updateTexts(
  driver: WebDriver,
): Promise<{ rail: string; banner: string | null }> {
  return driver.executeScript<{ rail: string; banner: string | null }>(
    `const text = (selector) => {
       const element = document.querySelector(selector);
       return element === null ? null : Array.from(element.children, (child) => child.textContent).join(' | ');
     };
     return { rail: text('.rail-update') ?? '', banner: text('.update-banner') };`,
  );
}

/** Polls the texts until `done` holds, recording every state seen on the way. */
export async function watchUntil(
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

/** Stops the server and removes its folder. */
export async function stopReleaseServer(server: ReleaseServer): Promise<void> {
  server.process.kill();
  await rm(server.folder, { recursive: true, force: true });
}

/**
 * Runs an update operation of the bridge and answers how it settled. The operation may wait
 * for one whole stall of the server first.
 */
export async function settle(driver: WebDriver, operation: string): Promise<string> {
  return driver.executeAsyncScript<string>(
    `const [operation, done] = arguments;
     const run = operation === 'checkUpdate'
       ? window.__dovrel.checkUpdate()
       : window.__dovrel.downloadUpdate(() => undefined);
     run.then((value) => done('answered ' + JSON.stringify(value)), (error) => done(String(error)));`,
    operation,
  );
}
