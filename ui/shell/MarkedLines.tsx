import { compareLines } from './lineDiff';

export interface MarkedLinesProps {
  /** The text shown: a kept version, or the other version of a conflict. */
  readonly older: string;
  /** The text it is compared with: today's. */
  readonly newer: string;
  /** What the lines only in `older` and only in `newer` are called, for a screen reader. */
  readonly olderName: string;
  readonly newerName: string;
}

/**
 * Two texts as one, line by line: lines both hold plain, lines only in the older text marked as
 * such, and lines only in the newer text marked as such.
 */
export function MarkedLines({ older, newer, olderName, newerName }: MarkedLinesProps) {
  const lines = compareLines(older, newer);
  return (
    <pre className="marked-lines">
      {lines.map((line, i) => {
        if (line.kind === 'same') {
          return (
            <span key={i} className="line">
              {line.text || ' '}
              {'\n'}
            </span>
          );
        }
        const Tag = line.kind === 'old' ? 'del' : 'ins';
        return (
          <Tag
            key={i}
            className={`line ${line.kind === 'old' ? 'line-old' : 'line-new'}`}
            title={line.kind === 'old' ? olderName : newerName}
          >
            {line.text || ' '}
            {'\n'}
          </Tag>
        );
      })}
    </pre>
  );
}
