import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The desktop suite: the real host under Xvfb, driven through WebKitWebDriver.
// One file at a time, since every test starts its own window.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['tests/desktop/**/*.desktop.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 90_000,
    hookTimeout: 90_000,
  },
});
