/**
 * The update flow's backend inside the desktop host: the bridge's self-update operations and its
 * relaunch facility.
 */
import { injectedBridge } from '../../store/hostCommands';
import type { AvailableUpdate, DownloadEvent, UpdateBackend } from './updateController';

/** What the host's update service reports about a newer version. */
export interface HostUpdateInfo {
  readonly version: string;
  readonly notes?: string;
  readonly pubDate?: string;
}

/** The update operations of the injected bridge object. */
export interface UpdateBridge {
  checkUpdate(): Promise<HostUpdateInfo | null>;
  downloadUpdate(onEvent: (event: DownloadEvent) => void): Promise<void>;
  installUpdate(): Promise<void>;
  restart(): Promise<void>;
}

/** The bridge's update operations, or undefined when the page runs without the host. */
export function findUpdateBridge(): UpdateBridge | undefined {
  const bridge = injectedBridge();
  if (bridge === undefined) return undefined;
  const complete =
    typeof bridge.checkUpdate === 'function' &&
    typeof bridge.downloadUpdate === 'function' &&
    typeof bridge.installUpdate === 'function' &&
    typeof bridge.restart === 'function';
  return complete ? (bridge as unknown as UpdateBridge) : undefined;
}

/**
 * The backend over the host's bridge, or a disabled one without it. `prepareToQuit` is the
 * shell's last-chance saving (every open clip filed, then everything written).
 */
export function createHostUpdateBackend(
  bridge: UpdateBridge | undefined,
  prepareToQuit: () => Promise<boolean>,
): UpdateBackend {
  if (bridge === undefined) {
    return {
      enabled: false,
      check: () => Promise.resolve(null),
      prepareToQuit,
      relaunch: () => Promise.resolve(),
    };
  }
  return {
    enabled: true,
    async check(): Promise<AvailableUpdate | null> {
      const found = await bridge.checkUpdate();
      if (found === null || typeof found !== 'object' || typeof found.version !== 'string') {
        return null;
      }
      return {
        version: found.version,
        download: (onEvent) => bridge.downloadUpdate(onEvent),
        install: () => bridge.installUpdate(),
      };
    },
    prepareToQuit,
    relaunch: () => bridge.restart(),
  };
}
