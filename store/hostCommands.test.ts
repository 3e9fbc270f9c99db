import { afterEach, describe, expect, it, test, vi } from 'vitest';
import * as host from './hostCommands';

type Global = { __dovrel?: unknown };

function installBridge(invoke: (command: string, args: unknown) => Promise<unknown>) {
  const bridge = { invoke: vi.fn(invoke), onCloseRequested: vi.fn(), destroyWindow: vi.fn() };
  (globalThis as Global).__dovrel = bridge;
  return bridge;
}

afterEach(() => {
  delete (globalThis as Global).__dovrel;
});

describe('isDesktop', () => {
  test.each<[string, unknown, boolean]>([
    ['no bridge', undefined, false],
    ['a bridge without invoke', { onCloseRequested() {} }, false],
    ['invoke that is not a function', { invoke: 'yes' }, false],
    ['the bridge', { invoke: () => Promise.resolve(null) }, true],
  ])('%s → %s', (_name, bridge, desktop) => {
    if (bridge !== undefined) (globalThis as Global).__dovrel = bridge;
    expect(host.isDesktop()).toBe(desktop);
  });
});

describe('commands over the injected bridge', () => {
  it('passes a host failure on as the same plain string', async () => {
    // The bridge rejects with plain strings by contract.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    installBridge(() => Promise.reject('Access is denied. (os error 5)'));
    await expect(host.hostCommands.readTree('/j')).rejects.toBe('Access is denied. (os error 5)');
  });

  it('fails with a plain string when there is no host', async () => {
    const failure: unknown = await host.hostCommands
      .loadSettings()
      .catch((reason: unknown) => reason);
    expect(typeof failure).toBe('string');
  });
});

describe('window operations', () => {
  it('pass through to the bridge', async () => {
    const bridge = installBridge(() => Promise.resolve(null));
    bridge.destroyWindow.mockResolvedValue(undefined);
    const listener = () => {};
    host.onCloseRequested(listener);
    await host.destroyWindow();
    expect(bridge.onCloseRequested).toHaveBeenCalledExactlyOnceWith(listener);
    expect(bridge.destroyWindow).toHaveBeenCalledOnce();
  });

  it('do nothing without the host', async () => {
    host.onCloseRequested(() => {});
    await expect(host.destroyWindow()).resolves.toBeUndefined();
  });
});
