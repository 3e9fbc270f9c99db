import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The crash harness's own tests: the checker finds planted faults and the storm's replay agrees
// with the store.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['tests/crash/**/*.test.ts'],
    environment: 'node',
  },
});
