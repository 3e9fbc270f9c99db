import { afterEach, describe, expect, it, vi } from 'vitest';
import { createHostUpdateBackend, findUpdateBridge, type UpdateBridge } from './hostUpdateBackend';
import type { DownloadEvent } from './updateController';

interface FakeBridge extends UpdateBridge {
  readonly invoke: () => Promise<unknown>;
}

function fakeBridge(found: unknown): { bridge: FakeBridge; calls: string[] } {
  const calls: string[] = [];
  const bridge: FakeBridge = {
    invoke: () => Promise.resolve(null),
    checkUpdate: () => (calls.push('check'), Promise.resolve(found as null)),
    downloadUpdate: (onEvent: (event: DownloadEvent) => void) => {
      calls.push('download');
      onEvent({ event: 'Started', data: { contentLength: 3 } });
      return Promise.resolve();
    },
    installUpdate: () => (calls.push('install'), Promise.resolve()),
    restart: () => (calls.push('restart'), Promise.resolve()),
  };
  return { bridge, calls };
}

describe('findUpdateBridge', () => {
  afterEach(() => {
    delete (globalThis as { __dovrel?: unknown }).__dovrel;
  });

  const bridges: readonly { name: string; value: unknown; found: boolean }[] = [
    { name: 'no bridge', value: undefined, found: false },
    {
      name: 'a bridge without update operations',
      value: { invoke: (): null => null },
      found: false,
    },
    { name: 'the full bridge', value: fakeBridge(null).bridge, found: true },
  ];
  it.each(bridges)('$name', ({ value, found }) => {
    (globalThis as { __dovrel?: unknown }).__dovrel = value;
    expect(findUpdateBridge() !== undefined).toBe(found);
  });
});

describe('createHostUpdateBackend', () => {
  const prepareToQuit = () => Promise.resolve(true);

  it('is disabled without the host', () => {
    expect(createHostUpdateBackend(undefined, prepareToQuit).enabled).toBe(false);
  });

  it.each([null, {}, { version: 2 }])('finds no update when the host answers %j', async (found) => {
    const { bridge } = fakeBridge(found);
    await expect(createHostUpdateBackend(bridge, prepareToQuit).check()).resolves.toBeNull();
  });

  it('passes the update operations and the restart on to the host', async () => {
    const { bridge, calls } = fakeBridge({ version: '0.2.0', notes: '', pubDate: '' });
    const backend = createHostUpdateBackend(bridge, prepareToQuit);
    expect(backend.enabled).toBe(true);
    await expect(backend.prepareToQuit()).resolves.toBe(true);
    const update = await backend.check();
    expect(update?.version).toBe('0.2.0');
    const onEvent = vi.fn();
    await update?.download(onEvent);
    expect(onEvent).toHaveBeenCalledWith({ event: 'Started', data: { contentLength: 3 } });
    await update?.install();
    await backend.relaunch();
    expect(calls).toEqual(['check', 'download', 'install', 'restart']);
  });

  it('passes host failures on as they are', async () => {
    const { bridge } = fakeBridge(null);
    const failing: FakeBridge = {
      ...bridge,
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      checkUpdate: () => Promise.reject('Could not reach the update server'),
    };
    await expect(createHostUpdateBackend(failing, prepareToQuit).check()).rejects.toBe(
      'Could not reach the update server',
    );
  });
});
