/**
 * The host's bridge script, run here against a stand-in for the host's message handler: how it
 * gives the page the journal folder that the host read ahead and put into the page.
 */
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

const header = readFileSync(path.join(import.meta.dirname, '../host/src/bridge_script.h'), 'utf8');
const script = /R"js\(([\s\S]*?)\)js"/.exec(header)![1]!;

interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

/**
 * Runs the script in a page of its own whose host answers each message with the next of
 * `replies` (the reply texts), as the real host does: as the message of a rejection.
 */
function pageWithHost(replies: unknown[], early?: unknown) {
  const posted: unknown[] = [];
  const window: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        dovrel: {
          postMessage(message: unknown) {
            posted.push(message);
            return Promise.reject(new Error(JSON.stringify(replies.shift())));
          },
        },
      },
    },
    fetch: () => Promise.reject(new Error('no download expected')),
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  };
  if (early !== undefined) window.__dovrelEarlyAnswer = early;
  const performance = { mark: () => undefined };
  runInNewContext(script, { window, performance, Promise, JSON, String, Object, TypeError });
  return { bridge: window.__dovrel as Bridge, posted, window };
}

const TREE = { files: { 'journals/2024-05-01.md': 'first day\n' }, versions: {}, missing: false };
const FRESH = { files: {}, versions: {}, missing: false };
const READ = { command: 'read_tree', args: { root: '/j' } };

describe('the bridge script and the folder read ahead', () => {
  it('gives the answer put into the page when the host says it still holds, and lets go of it', async () => {
    const { bridge, posted, window } = pageWithHost([{ ok: true, value: { early: true } }], {
      ok: true,
      value: TREE,
    });
    expect(await bridge.invoke('read_tree', { root: '/j' })).toEqual(TREE);
    expect(posted).toEqual([READ]);
    expect('__dovrelEarlyAnswer' in window).toBe(false);
  });

  it('asks again when the host says the page holds it but it does not', async () => {
    const { bridge, posted } = pageWithHost([
      { ok: true, value: { early: true } },
      { ok: true, value: FRESH },
    ]);
    expect(await bridge.invoke('read_tree', { root: '/j' })).toEqual(FRESH);
    expect(posted).toEqual([READ, READ]);
  });

  it('gives the host’s own answer when the folder changed, and never the early one later', async () => {
    const { bridge, window } = pageWithHost(
      [
        { ok: true, value: FRESH },
        { ok: true, value: { early: true } },
        { ok: true, value: FRESH },
      ],
      { ok: true, value: TREE },
    );
    expect(await bridge.invoke('read_tree', { root: '/j' })).toEqual(FRESH);
    expect('__dovrelEarlyAnswer' in window).toBe(false);
    expect(await bridge.invoke('read_tree', { root: '/j' })).toEqual(FRESH);
  });

  it('leaves other commands alone', async () => {
    const { bridge, window } = pageWithHost([{ ok: true, value: { early: true } }], {
      ok: true,
      value: TREE,
    });
    expect(await bridge.invoke('load_settings')).toEqual({ early: true });
    expect(window.__dovrelEarlyAnswer).toEqual({ ok: true, value: TREE });
  });
});
