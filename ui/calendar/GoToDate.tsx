import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import {
  addDays,
  dayLabel,
  listedDays,
  monthName,
  parseDateKey,
  WEEKDAY_NAMES,
} from '../../model/calendar';
import { isFutureDay } from '../../model/state';
import type { TextMap } from '../../model/textMap';
import { ModalDialog } from '../shell/ModalDialog';
import { monthOf, monthWeeks, sameDayMonthsLater } from './monthGrid';

export interface GoToDateProps {
  readonly journals: TextMap;
  readonly today: string;
  /** The day the calendar starts on: the day shown, or today. */
  readonly start: string;
  readonly onOpen: (date: string) => void;
  readonly onClose: () => void;
}

/** Keys that move the picked day, and by how much. */
function movedDay(day: string, event: KeyboardEvent): string | null {
  const weekday = parseDateKey(day).getDay();
  switch (event.key) {
    case 'ArrowLeft':
      return addDays(day, -1);
    case 'ArrowRight':
      return addDays(day, 1);
    case 'ArrowUp':
      return addDays(day, -7);
    case 'ArrowDown':
      return addDays(day, 7);
    case 'Home':
      return addDays(day, -weekday);
    case 'End':
      return addDays(day, 6 - weekday);
    case 'PageUp':
      return sameDayMonthsLater(day, event.shiftKey ? -12 : -1);
    case 'PageDown':
      return sameDayMonthsLater(day, event.shiftKey ? 12 : 1);
    default:
      return null;
  }
}

/**
 * The month calendar that goes to a date: one month at a time, the days with writing marked,
 * moving by month and year with the buttons or Page Up and Page Down (with Shift, by year), by
 * day and week with the arrows. Picking a day opens it; days after today cannot be picked.
 */
export function GoToDate({ journals, today, start, onOpen, onClose }: GoToDateProps) {
  const [cursor, setCursor] = useState(() => (isFutureDay(start, today) ? today : start));
  const moved = useRef(false);
  const gridRef = useRef<HTMLTableElement>(null);
  const written = useMemo(() => new Set(listedDays(journals, today)), [journals, today]);
  const month = monthOf(cursor);
  const weeks = monthWeeks(month);
  const todayMonth = monthOf(today);
  const atLatestMonth = month.year === todayMonth.year && month.month === todayMonth.month;

  const moveTo = (day: string, focus: boolean) => {
    moved.current = focus;
    setCursor(isFutureDay(day, today) ? today : day);
  };

  // The picked day takes the focus when the keys moved it, and when the calendar opens.
  useLayoutEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    gridRef.current?.querySelector<HTMLButtonElement>('button[tabindex="0"]')?.focus();
  }, [cursor]);
  useLayoutEffect(() => {
    gridRef.current?.querySelector<HTMLButtonElement>('button[tabindex="0"]')?.focus();
  }, []);

  const onGridKey = (event: KeyboardEvent<HTMLTableElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const next = movedDay(cursor, event);
    if (next === null) return;
    event.preventDefault();
    moveTo(next, true);
  };

  const title = `${monthName(month.month)} ${month.year}`;

  return (
    <ModalDialog label="Go to a date" className="calendar-panel" onClose={onClose}>
      <div className="calendar-head">
        <button
          type="button"
          className="ghost nav"
          aria-label="Previous year"
          onClick={() => moveTo(sameDayMonthsLater(cursor, -12), false)}
        >
          «
        </button>
        <button
          type="button"
          className="ghost nav"
          aria-label="Previous month"
          onClick={() => moveTo(sameDayMonthsLater(cursor, -1), false)}
        >
          ‹
        </button>
        <h2 id="calendar-title" aria-live="polite">
          {title}
        </h2>
        <button
          type="button"
          className="ghost nav"
          aria-label="Next month"
          disabled={atLatestMonth}
          onClick={() => moveTo(sameDayMonthsLater(cursor, 1), false)}
        >
          ›
        </button>
        <button
          type="button"
          className="ghost nav"
          aria-label="Next year"
          disabled={atLatestMonth}
          onClick={() => moveTo(sameDayMonthsLater(cursor, 12), false)}
        >
          »
        </button>
      </div>
      <table
        ref={gridRef}
        className="calendar-grid"
        role="grid"
        aria-labelledby="calendar-title"
        onKeyDown={onGridKey}
      >
        <thead>
          <tr>
            {WEEKDAY_NAMES.map((name) => (
              <th key={name} scope="col" abbr={name}>
                {name.slice(0, 2)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {weeks.map((week) => (
            <tr key={week[0]}>
              {week.map((day) => {
                const future = isFutureDay(day, today);
                const classes = ['calendar-day'];
                if (written.has(day)) classes.push('written');
                if (day === today) classes.push('is-today');
                if (monthOf(day).month !== month.month) classes.push('outside');
                if (day === cursor) classes.push('on');
                return (
                  <td key={day} role="gridcell" aria-selected={day === cursor}>
                    <button
                      type="button"
                      className={classes.join(' ')}
                      tabIndex={day === cursor ? 0 : -1}
                      disabled={future}
                      aria-label={`${dayLabel(day)}, ${day.slice(0, 4)}${written.has(day) ? ', written' : ''}`}
                      aria-current={day === today ? 'date' : undefined}
                      onClick={() => onOpen(day)}
                      onFocus={() => setCursor(day)}
                    >
                      {Number(day.slice(8, 10))}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="calendar-foot">
        <p>
          <span className="calendar-dot" aria-hidden="true" /> Days with writing
        </p>
        <button type="button" className="ghost tiny" onClick={() => onOpen(today)}>
          Today
        </button>
      </div>
    </ModalDialog>
  );
}
