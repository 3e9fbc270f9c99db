import { useState } from 'react';
import type { UpdateStatus } from './updateStatus';
import type { UpdateInterface } from './useUpdateInterface';
import { railView } from './updateView';

const IDLE: UpdateStatus = { kind: 'idle' };

/**
 * The update rail, first in the sidebar's footer: always there with the host, offering "Check
 * for Updates" whenever nothing is under way. A failed check is one quiet line that the user can
 * put away; it stays away until the next check, which makes a new status.
 */
export function UpdateRail({ update }: { readonly update: UpdateInterface }) {
  const [putAway, setPutAway] = useState<UpdateStatus | null>(null);
  if (!update.visible) return null;
  const view = railView(putAway === update.status ? IDLE : update.status);
  const run = view.action === 'install' ? update.installNow : update.checkNow;
  return (
    <div className={view.primary ? 'rail-update ready' : 'rail-update'}>
      {view.detail !== null && view.quiet === true && (
        <p className="rail-empty rail-quiet">
          <span>{view.detail}</span>
          <button
            type="button"
            className="ghost tiny"
            aria-label="Put away"
            title="Put away"
            onClick={() => setPutAway(update.status)}
          >
            ×
          </button>
        </p>
      )}
      {view.detail !== null && view.quiet !== true && <p className="rail-empty">{view.detail}</p>}
      {view.action !== null ? (
        <button type="button" className={view.primary ? 'ghost update-go' : 'ghost'} onClick={run}>
          {view.label}
        </button>
      ) : (
        <p className="rail-empty">{view.label}</p>
      )}
    </div>
  );
}
