import type { ConflictCopy } from '../../store/store';
import '../theme/notices.css';

export interface ConflictAlertProps {
  readonly conflicts: readonly ConflictCopy[];
  /** The name of a conflict's day or notebook. */
  readonly titleOf: (conflict: ConflictCopy) => string;
  readonly onCompare: (conflict: ConflictCopy) => void;
}

/** What the page says about the first conflict waiting to be settled, or nothing. */
export function conflictText(
  conflicts: readonly ConflictCopy[],
  titleOf: (c: ConflictCopy) => string,
): string {
  const first = conflicts[0];
  if (first === undefined) return '';
  const others = conflicts.length - 1;
  const more = others === 0 ? '' : ` (and ${others} more)`;
  return `${titleOf(first)} was also changed outside Dovrel${more}. Both versions are kept.`;
}

/**
 * The line in the page column while a conflict waits to be settled: where the person writes, as
 * a failed save is, with "Compare" for the first conflict.
 */
export function ConflictAlert({ conflicts, titleOf, onCompare }: ConflictAlertProps) {
  const first = conflicts[0];
  if (first === undefined) return null;
  return (
    <div className="conflict-alert" role="alert">
      <p>{conflictText(conflicts, titleOf)}</p>
      <button type="button" className="ghost tiny" onClick={() => onCompare(first)}>
        Compare
      </button>
    </div>
  );
}
