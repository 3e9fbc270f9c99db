import { memo, useMemo, useState, type ReactNode } from 'react';
import {
  dayLabel,
  dayLabelWithYear,
  dayTree,
  longDateLabel,
  recentDays,
  type DayTreeMonth,
} from '../../model/calendar';
import type { JournalState } from '../../model/state';
import { readOpenDayGroups, storeDayGroupOpen } from './sidebarPreferences';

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
              <span>{dayLabelWithYear(date, today)}</span>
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
        <OpenedGroup key={year.year} groupKey={String(year.year)} label={year.year}>
          {() =>
            year.months.map((month) => (
              <MonthGroup
                key={month.key}
                month={month}
                shownDay={shownDay}
                today={today}
                onOpenJournal={onOpenJournal}
              />
            ))
          }
        </OpenedGroup>
      ))}
    </div>
  );
});

interface OpenedGroupProps {
  /** The group's name in what the sidebar remembers: the year, or year and month. */
  readonly groupKey: string;
  readonly label: ReactNode;
  /** What the group holds, drawn when it opens. */
  readonly children: () => ReactNode;
}

/**
 * A group of the day tree that draws what it holds only while it is open, so a journal of many
 * years starts with a dozen closed years in its tree, not a group for every month and a button for
 * every day it ever had.
 */
function OpenedGroup({ groupKey, label, children }: OpenedGroupProps) {
  // A group left open at the last start opens again; each toggle is remembered.
  const [open, setOpen] = useState(() => readOpenDayGroups().has(groupKey));
  return (
    <details
      open={open}
      onToggle={(event) => {
        const now = event.currentTarget.open;
        if (now === open) return;
        setOpen(now);
        storeDayGroupOpen(groupKey, now);
      }}
    >
      <summary>{label}</summary>
      {open && children()}
    </details>
  );
}

interface MonthGroupProps {
  readonly month: DayTreeMonth;
  readonly shownDay: string | null;
  readonly today: string;
  readonly onOpenJournal: (date: string) => void;
}

/** One month's days. */
const MonthGroup = memo(function MonthGroup({
  month,
  shownDay,
  today,
  onOpenJournal,
}: MonthGroupProps) {
  return (
    <OpenedGroup groupKey={month.key} label={month.label}>
      {() => (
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
    </OpenedGroup>
  );
});
