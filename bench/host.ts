// Figures of the native host through its real bridge: start-up to a ready page, to the first
// painted frame, the round trip of a command, and the journal folder commands on a large journal
// (ten years of days, 40 notebooks) and on one large file.
//
//   xvfb-run -a -s "-screen 0 1280x900x24" npx tsx bench/host.ts
//
// Needs the host built (cmake --build build); every call is timed inside the page, so WebDriver's
// own overhead is left out except in the start-up figures.
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startDesktop, type Desktop } from '../tests/desktop/harness';

const DAYS = 3650;
const NOTEBOOKS = 40;

/** Runs `calls` bridge calls one after another in the page; answers milliseconds per call. */
async function timeInPage(
  desktop: Desktop,
  calls: { command: string; args: Record<string, unknown> }[],
): Promise<number> {
  const result = await desktop.driver.executeAsyncScript<{ ms: number } | { error: string }>(
    `const [calls, done] = arguments;
     (async () => {
       const start = performance.now();
       for (const { command, args } of calls) await window.__dovrel.invoke(command, args);
       return { ms: (performance.now() - start) / calls.length };
     })().then(done, (error) => done({ error: String(error) }));`,
    calls,
  );
  if ('error' in result) throw new Error(result.error);
  return result.ms;
}

const day = (index: number) => {
  const date = new Date(Date.UTC(2016, 0, 1) + index * 86_400_000).toISOString().slice(0, 10);
  return `journals/${date}.md`;
};
const text = (bytes: number) => 'Morning walk by the river; /idea buy a lamp\n'.repeat(bytes / 44);

async function main(): Promise<void> {
  const started = performance.now();
  const desktop = await startDesktop();
  const ready = performance.now() - started;
  try {
    await desktop.driver.manage().setTimeouts({ script: 600_000 });
    const paintStart = performance.now();
    await desktop.driver.executeAsyncScript(`
      const done = arguments[0];
      const probe = document.createElement('div');
      probe.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#f0f';
      document.body.append(probe);
      requestAnimationFrame(() => requestAnimationFrame(() => { probe.remove(); done(); }));
    `);
    const paint = performance.now() - paintStart;

    const roundTrip = await timeInPage(
      desktop,
      Array.from({ length: 500 }, () => ({ command: 'default_data_dir', args: {} })),
    );

    const root = path.join(desktop.folders.work, 'journal');
    const files: Record<string, string> = { 'dovrel.json': '{"version":2}' };
    for (let i = 0; i < DAYS; i += 1) files[day(i)] = text(880);
    for (let i = 0; i < NOTEBOOKS; i += 1) files[`notebooks/notebook-${i}.md`] = text(8800);
    const totalBytes = Object.values(files).reduce((sum, file) => sum + file.length, 0);

    const writeAll = await timeInPage(desktop, [{ command: 'write_files', args: { root, files } }]);
    const readAll = await timeInPage(desktop, [{ command: 'read_tree', args: { root } }]);
    const writeOneDay = await timeInPage(
      desktop,
      Array.from({ length: 50 }, (_, i) => ({
        command: 'write_files',
        args: { root, files: { [day(i)]: text(880) + String(i) } },
      })),
    );
    const big = text(4_400_000);
    const writeBig = await timeInPage(desktop, [
      { command: 'write_files', args: { root, files: { 'notebooks/big.md': big } } },
    ]);
    const removeAll = await timeInPage(desktop, [
      { command: 'remove_files', args: { root, paths: Object.keys(files) } },
    ]);

    // Settings: a save followed by a load, the start-up pair.
    const settingsFolder = path.join(desktop.folders.work, 'settings-check');
    await mkdir(settingsFolder, { recursive: true });
    await writeFile(path.join(settingsFolder, 'unused'), '');
    const settings = await timeInPage(
      desktop,
      Array.from({ length: 50 }, () => [
        { command: 'save_settings', args: { dataDir: settingsFolder } },
        { command: 'load_settings', args: {} },
      ]).flat(),
    );
    await rm(root, { recursive: true, force: true });

    const mb = (bytes: number) => (bytes / 1_048_576).toFixed(1);
    console.log(`start to ready page (WebDriver session included): ${ready.toFixed(0)} ms`);
    console.log(`first frame with new content after a change:      ${paint.toFixed(0)} ms`);
    console.log(`command round trip (default_data_dir, 500 calls):  ${roundTrip.toFixed(2)} ms`);
    console.log(
      `write_files, whole journal (${DAYS + NOTEBOOKS + 1} files, ${mb(totalBytes)} MB): ${writeAll.toFixed(0)} ms`,
    );
    console.log(`read_tree, whole journal:                          ${readAll.toFixed(0)} ms`);
    console.log(`write_files, one day (50 calls):                   ${writeOneDay.toFixed(2)} ms`);
    console.log(
      `write_files, one ${mb(big.length)} MB file:                ${writeBig.toFixed(0)} ms`,
    );
    console.log(`remove_files, whole journal:                       ${removeAll.toFixed(0)} ms`);
    console.log(`save_settings or load_settings (100 calls):        ${settings.toFixed(2)} ms`);
  } finally {
    await desktop.stop();
  }
}

await main();
