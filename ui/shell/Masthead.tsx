import { addDays, dayLabel } from '../../model/calendar';

interface SidebarToggleProps {
  readonly open: boolean;
  readonly onToggle: () => void;
}

/** The button that shows or hides the sidebar, named for what it does next. */
function SidebarToggle({ open, onToggle }: SidebarToggleProps) {
  return (
    <button
      type="button"
      className="ghost nav"
      aria-label={open ? 'Hide sidebar' : 'Show sidebar'}
      aria-expanded={open}
      onClick={onToggle}
    >
      ☰
    </button>
  );
}

interface JournalMastProps extends SidebarToggleProps {
  readonly date: string;
  readonly today: string;
  readonly onGoToDay: (date: string) => void;
}

/** The masthead of a day: the day's name between the previous-day and next-day arrows. */
export function JournalMast({ date, today, open, onToggle, onGoToDay }: JournalMastProps) {
  return (
    <header className="mast">
      <SidebarToggle open={open} onToggle={onToggle} />
      <button
        type="button"
        className="ghost nav"
        aria-label="Previous day"
        onClick={() => onGoToDay(addDays(date, -1))}
      >
        ←
      </button>
      <div className="when">
        <p className="kicker">Journal</p>
        <h1>
          <time dateTime={date}>{dayLabel(date)}</time>
          {date === today && <span className="today">today</span>}
        </h1>
      </div>
      <button
        type="button"
        className="ghost nav"
        aria-label="Next day"
        disabled={date >= today}
        onClick={() => onGoToDay(addDays(date, 1))}
      >
        →
      </button>
    </header>
  );
}

interface NotebookMastProps extends SidebarToggleProps {
  readonly slug: string;
  readonly query: string;
  readonly unlocked: boolean;
  readonly hideLogDates: boolean;
  readonly onQuery: (query: string) => void;
  readonly onToggleLogDates: () => void;
  readonly onToggleEditing: () => void;
}

/** The masthead of a notebook: its name, the search field, and the dates and editing switches. */
export function NotebookMast(props: NotebookMastProps) {
  const { slug, query, unlocked, hideLogDates } = props;
  return (
    <header className="mast">
      <SidebarToggle open={props.open} onToggle={props.onToggle} />
      <div className="when">
        <p className="kicker">Notebook</p>
        <h1>{slug}</h1>
        <p className="hint-inline">/{slug}</p>
      </div>
      <div className="notebook-search-field">
        <label className="sr-only" htmlFor="notebook-search-input">
          Search this notebook
        </label>
        <input
          id="notebook-search-input"
          type="search"
          placeholder="Search this notebook"
          autoComplete="off"
          spellCheck={false}
          value={query}
          onChange={(event) => props.onQuery(event.target.value)}
        />
      </div>
      <button type="button" className="ghost" onClick={props.onToggleLogDates}>
        {hideLogDates ? 'Show log dates' : 'Hide log dates'}
      </button>
      <button type="button" className="ghost" onClick={props.onToggleEditing}>
        {unlocked ? 'Lock' : 'Activate editing'}
      </button>
    </header>
  );
}
