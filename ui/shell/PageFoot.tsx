import { useCallback } from 'react';
import { dayLabelWithYear, sameDayInEarlierYears } from '../../model/calendar';
import type { TextMap } from '../../model/state';
import { countLabels, countText } from '../../model/wordCount';
import { useIdleValue } from './useIdleValue';

interface WordCountProps {
  readonly text: string;
}

/** The words of the text shown, and its characters on hover; counted again when typing allows. */
function WordCount({ text }: WordCountProps) {
  const count = useIdleValue(text, countText);
  const labels = countLabels(count);
  return (
    <p className="word-count" title={labels.characters}>
      {labels.words}
      <span className="sr-only">, {labels.characters}</span>
    </p>
  );
}

interface OnThisDayProps {
  readonly journals: TextMap;
  readonly date: string;
  readonly today: string;
  readonly onOpen: (date: string) => void;
}

/** "On this day: 2026 · 2025": the same date in earlier years with text, each a link to it. */
function OnThisDay({ journals, date, today, onOpen }: OnThisDayProps) {
  const find = useCallback(
    (days: TextMap) => sameDayInEarlierYears(days, date, today),
    [date, today],
  );
  const days = useIdleValue(journals, find);
  if (days.length === 0) return null;
  return (
    <nav className="on-this-day" aria-label="On this day">
      <span>On this day:</span>
      {days.map((day, index) => (
        <span key={day}>
          {index > 0 && <span aria-hidden="true"> · </span>}
          <a
            href={`#${day}`}
            title={dayLabelWithYear(day, today)}
            onClick={(event) => {
              event.preventDefault();
              onOpen(day);
            }}
          >
            {day.slice(0, 4)}
          </a>
        </span>
      ))}
    </nav>
  );
}

export interface PageFootProps {
  /** The text shown: the day's or the notebook's. */
  readonly text: string;
  /** For a day: the journal, the day, today and whether to show earlier years. */
  readonly day?: {
    readonly journals: TextMap;
    readonly date: string;
    readonly today: string;
    readonly onThisDay: boolean;
    readonly onOpen: (date: string) => void;
  };
}

/** The quiet line under the page: the same day in earlier years, and the count of words. */
export function PageFoot({ text, day }: PageFootProps) {
  return (
    <div className="page-foot">
      {day !== undefined && day.onThisDay && (
        <OnThisDay journals={day.journals} date={day.date} today={day.today} onOpen={day.onOpen} />
      )}
      <WordCount text={text} />
    </div>
  );
}
