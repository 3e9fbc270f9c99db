import type { UpdateInterface } from './useUpdateInterface';
import { railView } from './updateView';

/**
 * The update rail, first in the sidebar's footer: always there with the host, offering "Check
 * for Updates" whenever nothing is under way.
 */
export function UpdateRail({ update }: { readonly update: UpdateInterface }) {
  if (!update.visible) return null;
  const view = railView(update.status);
  const run = view.action === 'install' ? update.installNow : update.checkNow;
  return (
    <div className={view.primary ? 'rail-update ready' : 'rail-update'}>
      {view.detail !== null && <p className="rail-empty">{view.detail}</p>}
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
