// The page built by Vite into a temporary folder, served on a loopback port, and Debian's
// Chromium to open it: what the Chromium benchmarks share.
import { chromium, type Browser } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build, preview } from 'vite';

const ROOT = resolve(import.meta.dirname, '..');

/** A served build and a browser; `close` ends both and removes the build. */
export interface BuiltPage {
  readonly browser: Browser;
  close(): Promise<void>;
}

/**
 * Builds the page (and any further HTML entry points, relative to the repository) into a new
 * temporary folder, serves it at http://127.0.0.1:`port`/ and launches Chromium.
 */
export async function openBuiltPage(port: number, extraEntries: string[] = []): Promise<BuiltPage> {
  const outDir = mkdtempSync(join(tmpdir(), 'dovrel-bench-'));
  const input = [join(ROOT, 'index.html'), ...extraEntries.map((entry) => join(ROOT, entry))];
  await build({
    configFile: false,
    root: ROOT,
    base: '/',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, rollupOptions: { input } },
  });
  const server = await preview({
    configFile: false,
    root: ROOT,
    logLevel: 'warn',
    build: { outDir },
    preview: { host: '127.0.0.1', port, strictPort: true },
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      await new Promise<void>((done) => server.httpServer.close(() => done()));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
