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

describe('command wrappers', () => {
  test.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ['loadSettings', () => host.loadSettings(), 'load_settings', {}],
    ['saveSettings', () => host.saveSettings('/j'), 'save_settings', { dataDir: '/j' }],
    ['defaultDataDir', () => host.defaultDataDir(), 'default_data_dir', {}],
    ['openDataDir', () => host.openDataDir('/j'), 'open_data_dir', { path: '/j' }],
    ['readTree', () => host.readTree('/j'), 'read_tree', { root: '/j' }],
    [
      'writeFiles',
      () => host.writeFiles('/j', { 'dovrel.json': '{}' }),
      'write_files',
      { root: '/j', files: { 'dovrel.json': '{}' } },
    ],
    [
      'removeFiles',
      () => host.removeFiles('/j', ['journals/2024-05-01.md']),
      'remove_files',
      { root: '/j', paths: ['journals/2024-05-01.md'] },
    ],
    ['pickFolder', () => host.pickFolder(), 'pick_folder', {}],
    ['pickSaveFile', () => host.pickSaveFile('a.md'), 'pick_save_file', { defaultName: 'a.md' }],
    ['pickOpenFile', () => host.pickOpenFile(), 'pick_open_file', {}],
    [
      'writeTextFile',
      () => host.writeTextFile('/a.md', 'text'),
      'write_text_file',
      { path: '/a.md', contents: 'text' },
    ],
    ['readTextFile', () => host.readTextFile('/a.md'), 'read_text_file', { path: '/a.md' }],
    ['openUrl', () => host.openUrl('https://x.test'), 'open_url', { url: 'https://x.test' }],
    [
      'keepRecoveryCopy',
      () => host.keepRecoveryCopy('# words'),
      'keep_recovery_copy',
      { contents: '# words' },
    ],
    ['takeRecoveredCopies', () => host.takeRecoveredCopies(), 'take_recovered_copies', {}],
  ])('%s calls %s with exactly its arguments', async (_name, call, command, args) => {
    const bridge = installBridge(() => Promise.resolve('result'));
    await expect(call()).resolves.toBe('result');
    expect(bridge.invoke).toHaveBeenCalledExactlyOnceWith(command, args);
  });

  it('bundles the thirteen commands and the two of recovery copies for the store', () => {
    expect(Object.keys(host.hostCommands)).toHaveLength(15);
  });

  it('passes a host failure on as the same plain string', async () => {
    // The bridge rejects with plain strings by contract.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    installBridge(() => Promise.reject('Access is denied. (os error 5)'));
    await expect(host.readTree('/j')).rejects.toBe('Access is denied. (os error 5)');
  });

  it('fails with a plain string when there is no host', async () => {
    const failure: unknown = await host.loadSettings().catch((reason: unknown) => reason);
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
