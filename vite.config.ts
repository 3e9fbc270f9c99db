import { defineConfig } from 'vitest/config';

// The page is served from the host's asset table under its own origin, so
// every asset path is absolute and no module preload polyfill is inlined
// (the content security policy forbids inline script).
export default defineConfig({
  base: '/',
  // Files served at the root as they are: the icon at /favicon.svg.
  publicDir: 'ui/theme/public',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  test: {
    include: ['model/**/*.test.ts', 'store/**/*.test.ts', 'ui/**/*.test.ts', 'bench/**/*.test.ts'],
    environment: 'node',
  },
});
