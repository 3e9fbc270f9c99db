import { memo, useMemo, useState } from 'react';
import {
  dayLabel,
  dayTree,
  longDateLabel,
  recentDays,
  type DayTreeMonth,
  type DayTreeYear,
} from '../../model/calendar';
import type { JournalState } from '../../model/state';

interface DayListProps {
  readonly journals: JournalState['journals'];
  /** The journal day shown in the main area, or null while a notebook is shown. */
  readonly shownDay: string | null;
  readonly today: string;
  readonly onOpenJournal: (date: string) => void;
}

function navItemClass(on: boolean): string {
  return on ? 'nav-item on' : 'nav-item';
}

/**
 * The last days written, newest first, led by today even while today is empty. Drawn again only
 * when its inputs change: the journal given is the same as long as the listing is.
 */
export const RecentDays = memo(function RecentDays({
  journals,
  shownDay,
  today,
  onOpenJournal,
}: DayListProps) {
  const days = useMemo(() => recentDays(journals, today), [journals, today]);
  return (
    <ul>
      {days.map((date) => (
        <li key={date}>
          <button
            type="button"
            className={navItemClass(date === shownDay)}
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
});

/** Every written day by year and month, all groups collapsed at first. */
export const DayTree = memo(function DayTree({
  journals,
  shownDay,
  today,
  onOpenJournal,
}: DayListProps) {
  const years = useMemo(() => dayTree(journals, today), [journals, today]);
  return (
    <div className="journal-tree">
      {years.map((year) => (
        <YearGroup
          key={year.year}
          year={year}
          shownDay={shownDay}
          today={today}
          onOpenJournal={onOpenJournal}
        />
      ))}
    </div>
  );
});

interface YearGroupProps {
  readonly year: DayTreeYear;
  readonly shownDay: string | null;
  readonly today: string;
  readonly onOpenJournal: (date: string) => void;
}

/**
 * One year's months. They are drawn only while the group is open, as a month's days are: a
 * journal of ten years starts with a dozen groups in its tree rather than a hundred and more.
 */
const YearGroup = memo(function YearGroup({
  year,
  shownDay,
  today,
  onOpenJournal,
}: YearGroupProps) {
  const [open, setOpen] = useState(false);
  return (
    <details onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>{year.year}</summary>
      {open &&
        year.months.map((month) => (
          <MonthGroup
            key={month.key}
            month={month}
            shownDay={shownDay}
            today={today}
            onOpenJournal={onOpenJournal}
          />
        ))}
    </details>
  );
});

interface MonthGroupProps {
  readonly month: DayTreeMonth;
  readonly shownDay: string | null;
  readonly today: string;
  readonly onOpenJournal: (date: string) => void;
}

/**
 * One month's days. Its list is drawn only while the group is open, so a journal of many years
 * does not hold a button for every day it ever had.
 */
const MonthGroup = memo(function MonthGroup({
  month,
  shownDay,
  today,
  onOpenJournal,
}: MonthGroupProps) {
  const [open, setOpen] = useState(false);
  return (
    <details onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>{month.label}</summary>
      {open && (
        <ul>
          {month.days.map((date) => (
            <li key={date}>
              <button
                type="button"
                className={navItemClass(date === shownDay)}
                onClick={() => onOpenJournal(date)}
              >
                <span>{dayLabel(date)}</span>
                {date === today && <small>today</small>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </details>
  );
});
