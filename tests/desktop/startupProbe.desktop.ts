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
const LARGE_TEXT = AWKWARD_TEXT.repeat(4000);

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
    const small = path.join(desktop.folders.work, 'small');
    await mkdir(path.join(small, 'journals'), { recursive: true });
    await writeFile(path.join(small, 'journals/2024-05-01.md'), AWKWARD_TEXT);
    // Beyond the size that the host hands over as a download of its own.
    await writeFile(path.join(root, 'journals/2024-05-02.md'), LARGE_TEXT);

    const probeHandler = await desktop.driver.executeScript<boolean>(
      'return window.webkit.messageHandlers.dovrelStartupProbe !== undefined;',
    );
    expect(probeHandler).toBe(probed);
    // A tree's answer also carries its files' versions, which are not compared here.
    expect(await desktop.invoke('read_tree', { root: small })).toMatchObject({
      ok: true,
      value: { files: { 'journals/2024-05-01.md': AWKWARD_TEXT }, missing: false },
    });
    expect(await desktop.invoke('read_tree', { root })).toMatchObject({
      ok: true,
      value: {
        files: { 'journals/2024-05-01.md': AWKWARD_TEXT, 'journals/2024-05-02.md': LARGE_TEXT },
        missing: false,
      },
    });
    expect(await desktop.invoke('no_such_command')).toMatchObject({
      ok: false,
      error: 'Unknown command "no_such_command".',
      isErrorObject: false,
    });
  });
});

describe('a large answer', () => {
  let desktop: Desktop | undefined;
  afterEach(async () => {
    await desktop?.stop();
    desktop = undefined;
  });

  it('is downloaded once from the address its reply names, and never again', async () => {
    desktop = await startDesktop();
    const root = path.join(desktop.folders.work, 'journal');
    await mkdir(path.join(root, 'journals'), { recursive: true });
    await writeFile(path.join(root, 'journals/2024-05-02.md'), LARGE_TEXT);
    const seen = await desktop.driver.executeAsyncScript<Record<string, unknown>>(
      `const [root, done] = arguments;
      (async () => {
        // The host's answer is the text of the reply's message, which the page receives as a
        // rejection's message.
        const reply = JSON.parse(
          await window.webkit.messageHandlers.dovrel
            .postMessage({ command: 'read_tree', args: { root } })
            .then((text) => text, (error) => error.message),
        );
        const first = await fetch(reply.fetch);
        const text = await first.text();
        const again = await fetch(reply.fetch).then((r) => r.status, () => 'failed');
        const made = await fetch('/.answers/made-up').then((r) => r.status, () => 'failed');
        return { reply: Object.keys(reply).sort(), status: first.status, text, again, made };
      })().then(done, (error) => done({ error: String(error) }));`,
      root,
    );
    expect(seen.reply).toEqual(['fetch', 'ok']);
    expect(seen.status).toBe(200);
    expect(JSON.parse(seen.text as string)).toMatchObject({
      ok: true,
      value: { files: { 'journals/2024-05-02.md': LARGE_TEXT }, missing: false },
    });
    expect(seen.again).toBe('failed');
    expect(seen.made).toBe('failed');
  });
});
