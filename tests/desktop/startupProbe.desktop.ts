/**
 * The start-up probe of the benchmarks: a normal start has none of it, and a probed start keeps
 * the bridge as it is. In both, answers reach the page intact through the bridge's text transport.
 */
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, type Desktop } from './harness';

// Quotes, backslashes, line and paragraph separators, characters beyond the
// basic plane and a control character: what a JSON text must carry exactly.
const AWKWARD_TEXT = 'Line "one" \\ back\nidée 日記 😀\u2028\u2029 tab\there \u0001 end\r\n';

describe.each([
  { start: 'a normal start', args: [] as string[], probed: false },
  { start: 'a probed start', args: ['--startup-probe'], probed: true },
])('$start', ({ args, probed }) => {
  let desktop: Desktop | undefined;
  afterEach(async () => {
    await desktop?.stop();
    desktop = undefined;
  });

  it('has the probe only when asked, and the same bridge either way', async () => {
    desktop = await startDesktop({ args });
    const root = path.join(desktop.folders.work, 'journal');
    await mkdir(path.join(root, 'journals'), { recursive: true });
    await writeFile(path.join(root, 'journals/2024-05-01.md'), AWKWARD_TEXT);

    const probeHandler = await desktop.driver.executeScript<boolean>(
      'return window.webkit.messageHandlers.dovrelStartupProbe !== undefined;',
    );
    expect(probeHandler).toBe(probed);
    expect(await desktop.invoke('read_tree', { root })).toEqual({
      ok: true,
      value: { files: { 'journals/2024-05-01.md': AWKWARD_TEXT }, missing: false },
    });
    expect(await desktop.invoke('no_such_command')).toMatchObject({
      ok: false,
      error: 'Unknown command "no_such_command".',
      isErrorObject: false,
    });
  });
});
