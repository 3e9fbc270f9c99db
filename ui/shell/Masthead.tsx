import { SIDEBAR_ID } from './sidebarId';
import { addDays, dayLabelWithYear } from '../../model/calendar';
import { ArrowLeftIcon, ArrowRightIcon, MenuIcon } from '../theme/icons';

interface SidebarToggleProps {
  readonly open: boolean;
  /** Whether the persistence message is set; the toggle then carries a mark. */
  readonly saveFailed: boolean;
  /** Whether a conflict waits to be settled; the toggle then carries the mark too. */
  readonly conflicted?: boolean;
  readonly onToggle: () => void;
}

interface MastProps extends SidebarToggleProps {
  /** Opens the history of the day or notebook shown. */
  readonly onHistory: () => void;
}

/** The masthead's button that opens the history of what is shown. */
function HistoryButton({ onHistory }: { onHistory: () => void }) {
  return (
    <button
      type="button"
      className="ghost mast-history"
      aria-keyshortcuts="Control+H"
      title="History (Ctrl+H)"
      onClick={onHistory}
    >
      History
    </button>
  );
}

/**
 * The button that shows or hides the sidebar, named for what it does next. While saving has
 * failed it carries a mark and says so, since the message waits in the sidebar.
 */
function SidebarToggle({ open, saveFailed, conflicted = false, onToggle }: SidebarToggleProps) {
  const name = open ? 'Hide sidebar' : 'Show sidebar';
  const why = saveFailed ? ' (saving failed)' : conflicted ? ' (a conflict to settle)' : '';
  const marked = saveFailed || conflicted;
  return (
    <button
      type="button"
      className={marked ? 'ghost nav marked' : 'ghost nav'}
      aria-label={name + why}
      aria-expanded={open}
      aria-controls={SIDEBAR_ID}
      onClick={onToggle}
    >
      <MenuIcon />
      {marked && <span className="toggle-mark" aria-hidden="true" />}
    </button>
  );
}

interface JournalMastProps extends MastProps {
  readonly date: string;
  readonly today: string;
  readonly onGoToDay: (date: string) => void;
}

/**
 * The masthead of a day: the day's name between the previous-day and next-day arrows, each
 * naming its day; a day of another year than today's says its year.
 */
export function JournalMast(props: JournalMastProps) {
  const { date, today, onGoToDay } = props;
  const previous = addDays(date, -1);
  const next = addDays(date, 1);
  return (
    <header className="mast">
      <SidebarToggle
        open={props.open}
        saveFailed={props.saveFailed}
        conflicted={props.conflicted}
        onToggle={props.onToggle}
      />
      <button
        type="button"
        className="ghost nav"
        aria-label={`Previous day, ${dayLabelWithYear(previous, today)}`}
        title={dayLabelWithYear(previous, today)}
        onClick={() => onGoToDay(previous)}
      >
        <ArrowLeftIcon />
      </button>
      <div className="when">
        <p className="kicker">Journal</p>
        <h1>
          <time dateTime={date}>{dayLabelWithYear(date, today)}</time>
          {date === today && <span className="today">today</span>}
        </h1>
      </div>
      <button
        type="button"
        className="ghost nav"
        aria-label={`Next day, ${dayLabelWithYear(next, today)}`}
        title={dayLabelWithYear(next, today)}
        disabled={date >= today}
        onClick={() => onGoToDay(next)}
      >
        <ArrowRightIcon />
      </button>
      <HistoryButton onHistory={props.onHistory} />
    </header>
  );
}

interface NotebookMastProps extends MastProps {
  readonly slug: string;
  readonly query: string;
  readonly unlocked: boolean;
  readonly hideLogDates: boolean;
  readonly onQuery: (query: string) => void;
  readonly onToggleLogDates: () => void;
  readonly onToggleEditing: () => void;
  /** Asks to delete the notebook. */
  readonly onDelete: () => void;
  /** How many hits the search has; 0 without a query or without a hit. */
  readonly hitCount: number;
  /** Which hit is the current one. */
  readonly currentHit: number;
  /** Moves to the next (1) or the previous (-1) hit. */
  readonly onStepHit: (step: 1 | -1) => void;
}

interface SwitchProps {
  readonly on: boolean;
  readonly whenOn: string;
  readonly whenOff: string;
  readonly onClick: () => void;
}

/**
 * A button whose label names what a click does next. It is as wide as its longer label in both
 * states, so that a click where a button was never lands on its neighbour after the label changed.
 */
function Switch({ on, whenOn, whenOff, onClick }: SwitchProps) {
  return (
    <button type="button" className="ghost switch" onClick={onClick}>
      <span className="switch-label">{on ? whenOn : whenOff}</span>
      <span className="switch-label switch-other" aria-hidden="true">
        {on ? whenOff : whenOn}
      </span>
    </button>
  );
}

/** The masthead of a notebook: its name, the search field, and the dates and editing switches. */
export function NotebookMast(props: NotebookMastProps) {
  const { slug, query, unlocked, hideLogDates } = props;
  return (
    <header className="mast">
      <SidebarToggle
        open={props.open}
        saveFailed={props.saveFailed}
        conflicted={props.conflicted}
        onToggle={props.onToggle}
      />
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
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            props.onStepHit(event.shiftKey ? -1 : 1);
          }}
        />
        {props.hitCount > 0 && (
          <div className="notebook-hit-nav">
            <span className="notebook-hit-count" role="status">
              {props.currentHit + 1} of {props.hitCount}
            </span>
            <button
              type="button"
              className="ghost tiny"
              aria-label="Previous hit"
              title="Previous hit (Shift+Enter)"
              onClick={() => props.onStepHit(-1)}
            >
              ↑
            </button>
            <button
              type="button"
              className="ghost tiny"
              aria-label="Next hit"
              title="Next hit (Enter)"
              onClick={() => props.onStepHit(1)}
            >
              ↓
            </button>
          </div>
        )}
      </div>
      <Switch
        on={hideLogDates}
        whenOn="Show log dates"
        whenOff="Hide log dates"
        onClick={props.onToggleLogDates}
      />
      <Switch
        on={unlocked}
        whenOn="Lock"
        whenOff="Activate editing"
        onClick={props.onToggleEditing}
      />
      <HistoryButton onHistory={props.onHistory} />
      <button type="button" className="ghost notebook-delete" onClick={props.onDelete}>
        Delete notebook
      </button>
    </header>
  );
}
