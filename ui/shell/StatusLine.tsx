import { useEffect, useState } from 'react';
import type { Notice } from '../../store/store';
import '../theme/notices.css';

/** How long a brief notice stays before it fades, in milliseconds. */
export const NOTICE_MS = 6000;

/**
 * One short line at the foot of the page column that tells what an operation did. The line is
 * always there, empty when there is nothing to say, so every new notice is announced. A brief
 * notice fades after a few seconds; a lasting one (it says where something was kept) stays until
 * the user closes it or the next notice comes.
 */
export function StatusLine({ notice }: { readonly notice: Notice | null }) {
  const [hiddenId, setHiddenId] = useState<number | null>(null);

  useEffect(() => {
    if (notice === null || notice.lasting) return undefined;
    const timer = setTimeout(() => setHiddenId(notice.id), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const shown = notice !== null && notice.id !== hiddenId ? notice : null;
  return (
    <div className={shown === null ? 'status-line' : 'status-line on'} role="status">
      {shown !== null && (
        <>
          <p>{shown.text}</p>
          {shown.lasting && (
            <button type="button" className="ghost tiny" onClick={() => setHiddenId(shown.id)}>
              Close
            </button>
          )}
        </>
      )}
    </div>
  );
}
