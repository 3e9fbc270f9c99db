import { useState } from 'react';
import type { ConflictChoice, ConflictCopy } from '../../store/store';
import { compareLines } from './lineDiff';
import { ModalDialog } from './ModalDialog';
import '../theme/history.css';

export interface ConflictDialogProps {
  readonly conflict: ConflictCopy;
  /** The day's or notebook's name. */
  readonly title: string;
  /** Our text of the day or notebook now. */
  readonly ours: string;
  /** Settles the conflict; resolves true when it was settled. */
  readonly onSettle: (choice: ConflictChoice) => Promise<boolean>;
  readonly onClose: () => void;
}

/** One side of the comparison, its lines that the other side lacks marked. */
function Side({ name, lines }: { name: string; lines: { text: string; marked: boolean }[] }) {
  return (
    <section className="compare-side" aria-label={name}>
      <h3>{name}</h3>
      <pre className="marked-lines">
        {lines.map((line, i) =>
          line.marked ? (
            <mark key={i} className="line line-differs">
              {line.text || ' '}
              {'\n'}
            </mark>
          ) : (
            <span key={i} className="line">
              {line.text || ' '}
              {'\n'}
            </span>
          ),
        )}
      </pre>
    </section>
  );
}

/**
 * Both versions of a day or notebook that was changed here and elsewhere, side by side with the
 * lines that differ marked, and the three ways to settle it. Nothing is settled until the user
 * chooses, and both versions are kept in the history whatever the choice.
 */
export function ConflictDialog({ conflict, title, ours, onSettle, onClose }: ConflictDialogProps) {
  const [busy, setBusy] = useState(false);
  const lines = compareLines(conflict.text, ours);
  const mine = lines
    .filter((l) => l.kind !== 'old')
    .map((l) => ({ text: l.text, marked: l.kind === 'new' }));
  const theirs = lines
    .filter((l) => l.kind !== 'new')
    .map((l) => ({ text: l.text, marked: l.kind === 'old' }));
  const settle = (choice: ConflictChoice) => {
    setBusy(true);
    void onSettle(choice).then((settled) => {
      setBusy(false);
      if (settled) onClose();
    });
  };
  return (
    <ModalDialog
      label={`Compare the two versions of ${title}`}
      className="compare-panel"
      onClose={onClose}
    >
      <header className="history-head">
        <h2>Compare</h2>
        <p className="history-of">
          {title}: the other version is kept in “{conflict.path}”.
        </p>
      </header>
      <div className="compare-body">
        <Side name="Your version" lines={mine} />
        <Side name="The other version" lines={theirs} />
      </div>
      <footer className="history-foot">
        <p className="compare-note">Whatever you choose, both versions stay in the history.</p>
        <div className="history-actions">
          <button type="button" className="ghost" disabled={busy} onClick={onClose}>
            Later
          </button>
          <button
            type="button"
            className="ghost history-go"
            disabled={busy}
            onClick={() => settle('mine')}
          >
            Keep mine
          </button>
          <button
            type="button"
            className="ghost history-go"
            disabled={busy}
            onClick={() => settle('other')}
          >
            Take the other
          </button>
          <button
            type="button"
            className="ghost history-go"
            disabled={busy}
            onClick={() => settle('both')}
          >
            Keep both
          </button>
        </div>
      </footer>
    </ModalDialog>
  );
}
