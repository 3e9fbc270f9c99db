/**
 * The update flow as the page's start-up wires it: a controller over the host's bridge, the two
 * views the shell draws, and the automatic checks.
 */
import type { ReactNode } from 'react';
import { createHostUpdateBackend, findUpdateBridge } from './hostUpdateBackend';
import { UpdateBanner } from './UpdateBanner';
import { UpdateRail } from './UpdateRail';
import { UpdateController } from './updateController';
import { startUpdateSchedule } from './updateSchedule';
import { useUpdateInterface } from './useUpdateInterface';

export interface UpdateFlow {
  readonly controller: UpdateController;
  /** The banner for the page column and the rail for the sidebar's footer. */
  readonly views: { readonly banner: ReactNode; readonly rail: ReactNode };
  /** Starts the automatic checks (one at once, then every four hours); returns their stop. */
  start(): () => void;
}

function LiveBanner({ controller }: { readonly controller: UpdateController }) {
  return <UpdateBanner update={useUpdateInterface(controller, true)} />;
}

function LiveRail({ controller }: { readonly controller: UpdateController }) {
  return <UpdateRail update={useUpdateInterface(controller, true)} />;
}

/**
 * The update flow inside the desktop host, or undefined without it (then there is no banner,
 * no rail and no checking). `prepareToQuit` is the shell's `quitFlush`.
 */
export function createDesktopUpdateFlow(
  prepareToQuit: () => Promise<boolean>,
): UpdateFlow | undefined {
  const bridge = findUpdateBridge();
  if (bridge === undefined) return undefined;
  const controller = new UpdateController(createHostUpdateBackend(bridge, prepareToQuit));
  return {
    controller,
    views: {
      banner: <LiveBanner controller={controller} />,
      rail: <LiveRail controller={controller} />,
    },
    start: () => startUpdateSchedule(controller),
  };
}
