import { defineConfig } from '@playwright/test';

// The preview server's port; the test suite picks a free one so a server left
// running elsewhere on the machine cannot answer in its place.
const port = Number(process.env.DOVREL_PREVIEW_PORT ?? 4173);

// Browser tests run against the production build (local storage mode) in
// Debian's Chromium; no browser is ever downloaded.
export default defineConfig({
  testDir: 'tests/browser',
  testMatch: '**/*.pw.ts',
  outputDir: 'test-results',
  timeout: 30_000,
  // A wait for what the page shows may meet a busy machine; a passing wait returns at once.
  expect: { timeout: 10_000 },
  fullyParallel: false,
  // The tests are independent. The test command sets the number of workers by the machine's
  // processors (on two cores one: two workers took longer there, 324 s against 280 s).
  workers: Number(process.env.DOVREL_BROWSER_WORKERS ?? 1),
  reporter: [
    ['list'],
    ['json', { outputFile: process.env.PW_JSON_REPORT ?? 'test-results/report.json' }],
  ],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    viewport: { width: 1100, height: 760 },
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-dev-shm-usage',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
      ],
    },
  },
  webServer: {
    command: `node_modules/.bin/vite preview --host 127.0.0.1 --port ${port} --strictPort`,
    url: `http://127.0.0.1:${port}`,
    reuseExistingServer: !process.env.CI,
    timeout: 30_000,
  },
});
