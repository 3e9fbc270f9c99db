import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { BaseSequencer, type TestSpecification } from 'vitest/node';

// The virtual displays the suite started, one per worker (see display.ts); without them one file
// runs at a time on the display of the environment.
const displays = (process.env.DOVREL_DISPLAYS ?? '').split(' ').filter((name) => name !== '');

// The files that take longest (stalled transfers, many starts of the program, failing folders) start
// first when files run side by side, so that the others fill the time beside them.
const LONGEST_FIRST = ['updateStalls.desktop.ts', 'host.desktop.ts', 'faults.desktop.ts'];

/** The usual order of files, with the longest waiters ahead of the rest. */
class LongestFirst extends BaseSequencer {
  override async sort(files: TestSpecification[]): Promise<TestSpecification[]> {
    const sorted = await super.sort(files);
    const rank = (file: TestSpecification) => {
      const at = LONGEST_FIRST.indexOf(path.basename(file.moduleId));
      return at === -1 ? LONGEST_FIRST.length : at;
    };
    return sorted
      .map((file, index) => ({ file, index }))
      .sort((a, b) => rank(a.file) - rank(b.file) || a.index - b.index)
      .map(({ file }) => file);
  }
}

// The desktop suite: the real host under Xvfb, driven through WebKitWebDriver. Every test starts
// its own window; files run side by side only on displays of their own.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['tests/desktop/**/*.desktop.ts'],
    environment: 'node',
    setupFiles: ['tests/desktop/display.ts'],
    fileParallelism: displays.length > 1,
    sequence: { sequencer: LongestFirst },
    maxWorkers: Math.max(1, displays.length),
    testTimeout: 90_000,
    hookTimeout: 90_000,
  },
});
