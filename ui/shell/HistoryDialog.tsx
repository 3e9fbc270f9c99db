import { useEffect, useState } from 'react';
import type { HistoryUsage } from '../../store/hostCommands';
import type { KeptVersion } from '../../store/versionArchive';
import type { VersionHistory } from '../../store/versionHistory';
import { differs } from './lineDiff';
import { MarkedLines } from './MarkedLines';
import { ModalDialog } from './ModalDialog';
import { dayOf, reasonLabel, sizeLabel } from './versionLabels';
import '../theme/history.css';

export interface HistoryDialogProps {
  /** The day's or notebook's file path, by which its versions are kept. */
  readonly path: string;
  /** The day's or notebook's name, as the masthead shows it. */
  readonly title: string;
  /** Today's text of the day or notebook. */
  readonly current: string;
  readonly history: VersionHistory;
  /** Puts the chosen version's text back. */
  readonly onRestore: (text: string) => void;
  readonly onClose: () => void;
}

/** The choice of today's text, which heads the list. */
const NOW = 'now';

/** What the dialog has read of the history. */
type Listing =
  | { readonly kind: 'loading' }
  | { readonly kind: 'failed' }
  | { readonly kind: 'ready'; readonly versions: readonly KeptVersion[] };

/**
 * The history of the shown day or notebook: its kept versions, newest first, each with why and
 * when it was kept; the chosen one shown with the lines that differ from today's text marked, and
 * "Restore this version". At the foot, how much the whole history holds and its limit, which
 * the user can change.
 */
export function HistoryDialog({
  path,
  title,
  current,
  history,
  onRestore,
  onClose,
}: HistoryDialogProps) {
  const [listing, setListing] = useState<Listing>({ kind: 'loading' });
  const [chosen, setChosen] = useState<string | null>(null);
  const [read, setRead] = useState<{ readonly id: string; readonly text: string } | null>(null);
  const text = chosen === NOW ? current : read !== null && read.id === chosen ? read.text : null;
  const [usage, setUsage] = useState<HistoryUsage | null>(null);
  const [limit, setLimit] = useState('');

  useEffect(() => {
    let live = true;
    history.list(path).then(
      (versions) => {
        if (!live) return;
        setListing({ kind: 'ready', versions });
        setChosen(versions[0]?.id ?? NOW);
      },
      () => live && setListing({ kind: 'failed' }),
    );
    history.usage().then(
      (found) => {
        if (!live) return;
        setUsage(found);
        setLimit(String(Math.round(found.limitBytes / (1024 * 1024))));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [history, path]);

  useEffect(() => {
    let live = true;
    if (chosen === null || chosen === NOW) return;
    history.read(path, chosen).then(
      (found) => live && setRead({ id: chosen, text: found }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [history, path, chosen]);

  const applyLimit = () => {
    const megabytes = Number(limit);
    if (!Number.isInteger(megabytes) || megabytes < 1) return;
    history.setLimit(megabytes).then(setUsage, () => undefined);
  };

  const versions = listing.kind === 'ready' ? listing.versions : [];
  return (
    <ModalDialog label={`History of ${title}`} className="history-panel" onClose={onClose}>
      <header className="history-head">
        <h2>History</h2>
        <p className="history-of">{title}</p>
      </header>
      <div className="history-body">
        <ol className="history-list" aria-label="Versions, newest first">
          <li>
            <button
              type="button"
              className={chosen === NOW ? 'history-item chosen' : 'history-item'}
              aria-pressed={chosen === NOW}
              onClick={() => setChosen(NOW)}
            >
              <span className="history-when">Now</span>
              <span className="history-why">today&rsquo;s text</span>
            </button>
          </li>
          {versions.map((version) => (
            <li key={version.id}>
              <button
                type="button"
                className={version.id === chosen ? 'history-item chosen' : 'history-item'}
                aria-pressed={version.id === chosen}
                onClick={() => setChosen(version.id)}
              >
                <span className="history-when">{dayOf(version.time)}</span>
                <span className="history-why">{reasonLabel(version)}</span>
              </button>
            </li>
          ))}
        </ol>
        <section className="history-version" aria-label="The chosen version">
          {listing.kind === 'loading' && <p className="history-empty">Reading the history…</p>}
          {listing.kind === 'failed' && (
            <p className="history-empty">The history of this page could not be read.</p>
          )}
          {listing.kind === 'ready' && versions.length === 0 && (
            <p className="history-empty">No earlier versions of this page are kept yet.</p>
          )}
          {text !== null && (
            <>
              <p className="history-legend">
                <del className="line-old">Only in this version</del>{' '}
                <ins className="line-new">Only in today&rsquo;s text</ins>
              </p>
              <MarkedLines
                older={text}
                newer={current}
                olderName="Only in this version"
                newerName="Only in today's text"
              />
            </>
          )}
        </section>
      </div>
      <footer className="history-foot">
        <form
          className="history-limit"
          onSubmit={(event) => {
            event.preventDefault();
            applyLimit();
          }}
        >
          <span>
            {usage === null
              ? ''
              : `The history holds ${sizeLabel(usage.bytes)} of at most ${sizeLabel(usage.limitBytes)}. `}
          </span>
          <label>
            Keep at most{' '}
            <input
              type="number"
              min={1}
              step={1}
              value={limit}
              onChange={(event) => setLimit(event.target.value)}
            />{' '}
            MB
          </label>
          <button type="submit" className="ghost tiny">
            Set
          </button>
        </form>
        <div className="history-actions">
          <button type="button" className="ghost" onClick={onClose}>
            Close
          </button>
          <button
            type="button"
            className="ghost history-go"
            disabled={text === null || !differs(text, current)}
            onClick={() => text !== null && onRestore(text)}
          >
            Restore this version
          </button>
        </div>
      </footer>
    </ModalDialog>
  );
}
