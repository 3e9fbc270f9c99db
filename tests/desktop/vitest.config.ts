import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The virtual displays the suite started, one per worker (see display.ts); without them one file
// runs at a time on the display of the environment.
const displays = (process.env.DOVREL_DISPLAYS ?? '').split(' ').filter((name) => name !== '');

// The desktop suite: the real host under Xvfb, driven through WebKitWebDriver. Every test starts
// its own window; files run side by side only on displays of their own.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['tests/desktop/**/*.desktop.ts'],
    environment: 'node',
    setupFiles: ['tests/desktop/display.ts'],
    fileParallelism: displays.length > 1,
    maxWorkers: Math.max(1, displays.length),
    testTimeout: 90_000,
    hookTimeout: 90_000,
  },
});
