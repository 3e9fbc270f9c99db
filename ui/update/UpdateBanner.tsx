import { useState } from 'react';
import type { UpdateInterface } from './useUpdateInterface';
import { bannerView } from './updateView';

/**
 * The banner between the masthead and the main view. It shows only while an update is being
 * downloaded, is ready, is being installed or has failed. The user can close it; it comes back
 * when the update flow moves on to another kind of status.
 */
export function UpdateBanner({ update }: { readonly update: UpdateInterface }) {
  const [closedKind, setClosedKind] = useState<string | null>(null);
  const view = update.visible ? bannerView(update.status) : null;
  if (view === null || closedKind === update.status.kind) return null;
  const run = view.action === 'install' ? update.installNow : update.checkNow;
  return (
    <div className={view.primary ? 'update-banner ready' : 'update-banner'} role="status">
      <p>{view.detail ?? view.label}</p>
      {view.action !== null ? (
        <button type="button" className={view.primary ? 'ghost update-go' : 'ghost'} onClick={run}>
          {view.label}
        </button>
      ) : (
        <p className="update-progress">{view.label}</p>
      )}
      <button
        type="button"
        className="ghost nav update-close"
        aria-label="Close"
        onClick={() => setClosedKind(update.status.kind)}
      >
        ×
      </button>
    </div>
  );
}
