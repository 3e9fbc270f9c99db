/**
 * The shell's update interface: what the banner and the sidebar's rail need to show and drive
 * the update flow.
 */
import { useSyncExternalStore } from 'react';
import type { UpdateController } from './updateController';
import type { UpdateStatus } from './updateStatus';

export interface UpdateInterface {
  /** True when the host is present; only then does anything of the update flow show. */
  readonly visible: boolean;
  readonly status: UpdateStatus;
  /** A manual check, from a button. */
  readonly checkNow: () => void;
  /** Installs the waiting update and restarts. */
  readonly installNow: () => void;
}

/** The update interface over controller, redrawn on every status change. */
export function useUpdateInterface(
  controller: UpdateController,
  visible: boolean,
): UpdateInterface {
  const status = useSyncExternalStore(
    (onChange) => controller.subscribe(onChange),
    () => controller.getStatus(),
  );
  return {
    visible,
    status,
    checkNow: () => void controller.check(true),
    installNow: () => void controller.install(),
  };
}
