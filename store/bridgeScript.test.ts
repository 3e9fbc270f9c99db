/**
 * The host's bridge script, run here against stand-ins for each host's transport: how it gives
 * the page the journal folder that the host read ahead and put into the page, and how WebView2's
 * web messages pair answers with calls and carry the host's events.
 */
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

const header = readFileSync(path.join(import.meta.dirname, '../host/src/bridge_script.h'), 'utf8');
const contract = JSON.parse(
  readFileSync(path.join(import.meta.dirname, '../bridge/contract.json'), 'utf8'),
) as {
  shell: { failures: Record<string, string>; operations: object; events: object };
};
/** A raw string literal of the header, by its name. */
function literal(name: string): string {
  return new RegExp(`${name} = R"js\\(([\\s\\S]*?)\\)js"`).exec(header)![1]!;
}
const ORIGIN = 'https://app.dovrel.invalid';
/** The whole script over a transport, put together as the host's `bridge_script` does. */
function assemble(transport: string): string {
  return `(() => {\n  'use strict';${transport}${literal('kBridgeScriptBody')}})();\n`
    .replaceAll('NO_ANSWER', JSON.stringify(contract.shell.failures.no_answer))
    .replaceAll('ORIGIN', JSON.stringify(ORIGIN));
}
const script = assemble(literal('kWebKitTransport'));
const webView2Script = assemble(literal('kWebView2Transport'));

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

/**
 * Runs the WebView2 form of the script in a page of its own at `origin`: what it posts is
 * recorded, and the test answers as the host does, with web messages.
 */
function pageOnWebView2(origin = ORIGIN) {
  const posted: { id: number; message: unknown }[] = [];
  const listeners: ((event: { data: unknown }) => void)[] = [];
  const events: { type: string; detail: unknown }[] = [];
  class CustomEvent {
    constructor(
      readonly type: string,
      readonly init: { detail: unknown },
    ) {}
  }
  const window: Record<string, unknown> = {
    chrome: {
      webview: {
        postMessage: (message: { id: number; message: unknown }) => posted.push(message),
        addEventListener: (type: string, listener: (event: { data: unknown }) => void) => {
          if (type === 'message') listeners.push(listener);
        },
      },
    },
    location: { origin },
    fetch: (address: string) =>
      Promise.resolve({
        ok: true,
        text: () => Promise.resolve(JSON.stringify({ ok: true, value: address })),
      }),
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    dispatchEvent: (event: CustomEvent) =>
      events.push({ type: event.type, detail: event.init.detail }),
  };
  window.top = window;
  const performance = { mark: () => undefined };
  runInNewContext(webView2Script, {
    window,
    performance,
    Promise,
    JSON,
    String,
    Object,
    TypeError,
    Map,
    CustomEvent,
  });
  const host = (data: unknown) => listeners.forEach((listener) => listener({ data }));
  return { bridge: window.__dovrel as Bridge | undefined, posted, host, events };
}

describe('the bridge script on WebView2', () => {
  it('pairs answers with calls by id, also when they come back in another order', async () => {
    const { bridge, posted, host } = pageOnWebView2();
    const first = bridge!.invoke('load_settings');
    const second = bridge!.invoke('default_data_dir');
    expect(posted).toEqual([
      { id: 1, message: { command: 'load_settings', args: {} } },
      { id: 2, message: { command: 'default_data_dir', args: {} } },
    ]);
    host({ id: 2, answer: { ok: false, error: 'no folder' } });
    host({ id: 1, answer: { ok: true, value: { dataDir: null } } });
    // An answer for no call, or one already settled, changes nothing.
    host({ id: 1, answer: { ok: true, value: 'late' } });
    host({ id: 7, answer: { ok: true, value: 'stray' } });
    await expect(first).resolves.toEqual({ dataDir: null });
    await expect(second).rejects.toBe('no folder');
  });

  it('fetches a large answer from the address the host names', async () => {
    const { bridge, host } = pageOnWebView2();
    const read = bridge!.invoke('read_tree', { root: '/j' });
    host({ id: 1, answer: { ok: true, fetch: '/.answers/abc' } });
    await expect(read).resolves.toBe('/.answers/abc');
  });

  it('turns a missing answer into the contract’s text', async () => {
    const { bridge, host } = pageOnWebView2();
    const call = bridge!.invoke('load_settings');
    host({ id: 1 });
    await expect(call).rejects.toBe(contract.shell.failures.no_answer);
  });

  it('dispatches the host’s events on the window', () => {
    const { host, events } = pageOnWebView2();
    host({ event: 'close-requested', detail: { inputMark: false, waitForQuiet: true } });
    host('not an object');
    expect(events).toEqual([
      { type: 'dovrel:close-requested', detail: { inputMark: false, waitForQuiet: true } },
    ]);
  });

  it('gives no bridge to a document of another origin', () => {
    expect(pageOnWebView2('https://example.com').bridge).toBeUndefined();
  });
});

describe('the bridge script and the contract', () => {
  const operations = Object.keys(contract.shell.operations);
  it('asks for exactly the shell operations the contract declares', () => {
    const asked = [...literal('kBridgeScriptBody').matchAll(/shell\('([A-Za-z]+)'/g)].map(
      (m) => m[1],
    );
    expect(new Set(asked)).toEqual(new Set(operations));
  });
  it('listens only for events the contract declares', () => {
    const events = Object.keys(contract.shell.events);
    const heard = [...literal('kBridgeScriptBody').matchAll(/'dovrel:([a-z-]+)'/g)].map(
      (m) => m[1],
    );
    expect(heard.length).toBeGreaterThan(0);
    for (const name of heard) expect(events).toContain(name);
  });
});
