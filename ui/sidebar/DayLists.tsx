import type { JournalState } from '../../model/state';
import { dayLabel, dayTree, longDateLabel, recentDays } from '../../model/calendar';
import type { ViewState } from '../shell/viewState';

interface DayListProps {
  readonly journals: JournalState['journals'];
  readonly view: ViewState;
  readonly today: string;
  readonly onOpenJournal: (date: string) => void;
}

function isShownDay(view: ViewState, date: string): boolean {
  return view.kind === 'journal' && view.date === date;
}

function navItemClass(on: boolean): string {
  return on ? 'nav-item on' : 'nav-item';
}

/** The last days written, newest first, led by today even while today is empty. */
export function RecentDays({ journals, view, today, onOpenJournal }: DayListProps) {
  return (
    <ul>
      {recentDays(journals, today).map((date) => (
        <li key={date}>
          <button
            type="button"
            className={navItemClass(isShownDay(view, date))}
            onClick={() => onOpenJournal(date)}
          >
            {date === today ? (
              <>
                <span>Today</span>
                <small>{longDateLabel(date)}</small>
              </>
            ) : (
              <span>{dayLabel(date)}</span>
            )}
          </button>
        </li>
      ))}
    </ul>
  );
}

/**
 * Every written day by year and month, all groups collapsed at first. The groups are plain
 * disclosure elements keyed by year and month, so they keep their open state while the page runs.
 */
export function DayTree({ journals, view, today, onOpenJournal }: DayListProps) {
  return (
    <div className="journal-tree">
      {dayTree(journals, today).map((year) => (
        <details key={year.year}>
          <summary>{year.year}</summary>
          {year.months.map((month) => (
            <details key={month.key}>
              <summary>{month.label}</summary>
              <ul>
                {month.days.map((date) => (
                  <li key={date}>
                    <button
                      type="button"
                      className={navItemClass(isShownDay(view, date))}
                      onClick={() => onOpenJournal(date)}
                    >
                      <span>{dayLabel(date)}</span>
                      {date === today && <small>today</small>}
                    </button>
                  </li>
                ))}
              </ul>
            </details>
          ))}
        </details>
      ))}
    </div>
  );
}
