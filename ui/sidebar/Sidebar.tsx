import { memo, type ReactNode } from 'react';
import type { JournalState } from '../../model/state';
import type { PersistAction } from '../../store/store';
import { PersistButtons, type PersistHandlers } from '../shell/PersistButtons';
import { SIDEBAR_ID } from '../shell/sidebarId';
import type { ViewState } from '../shell/viewState';
import { DayTree, RecentDays } from './DayLists';
import { baseName } from '../../store/baseName';
import { KeywordSection } from './KeywordSection';
import { useListingJournal } from './listedDaysCache';
import { notebookSlugs } from './notebookSlugs';
import type { ConflictCopy } from '../../store/store';

export interface SidebarProps {
  readonly state: JournalState;
  readonly view: ViewState;
  readonly today: string;
  readonly open: boolean;
  readonly onOpenJournal: (date: string) => void;
  readonly onOpenNotebook: (slug: string) => void;
  readonly onAddKeyword: (name: string) => void;
  readonly onRenameKeyword: (from: string, to: string) => void;
  /** Asks to take a keyword out of the journal. */
  readonly onRemoveKeyword: (slug: string) => void;
  readonly persistError: string | null;
  /** What the persistence message offers. */
  readonly persistAction: PersistAction;
  readonly dataDir: string | null;
  readonly onChangeFolder: () => void;
  readonly onOpenFolder: () => void;
  readonly onExport: () => void;
  readonly onImport: () => void;
  /** What the buttons under the persistence message call. */
  readonly persistHandlers: PersistHandlers;
  /** Opens the journal search. */
  readonly onSearch: () => void;
  /** Opens the calendar that goes to a date. */
  readonly onGoToDate: () => void;
  /** Opens the settings dialog. */
  readonly onSettings: () => void;
  /** Prints the day or notebook shown. */
  readonly onPrint: () => void;
  /** Where outside versions of pages edited here were kept, or null. */
  readonly folderNotice?: string | null;
  /** Conflicts waiting to be settled, each with "Compare". */
  readonly conflicts?: readonly ConflictCopy[];
  readonly conflictTitle?: (conflict: ConflictCopy) => string;
  readonly onCompare?: (conflict: ConflictCopy) => void;
  readonly onDismissFolderNotice?: () => void;
  /** The update flow's rail, first in the footer; absent without the host. */
  readonly update?: ReactNode;
}

/**
 * The side panel: days, keywords, notebooks, where the files live, and the footer with saving
 * errors and Markdown export and import. While closed it stays in place, hidden from assistive
 * technology and unreachable, so its disclosure groups and typed text survive.
 */
function SidebarPanel(props: SidebarProps) {
  const { state, view, today, open } = props;
  const slugs = notebookSlugs(state.notebooks);
  const shownDay = view.kind === 'journal' ? view.date : null;
  const listing = useListingJournal(state.journals, today);

  return (
    <aside
      id={SIDEBAR_ID}
      className={open ? 'rail open' : 'rail'}
      aria-label="Sidebar"
      aria-hidden={open ? undefined : true}
      inert={!open}
    >
      <div className="rail-head">
        <p className="kicker">Dovrel</p>
      </div>

      <div className="rail-find">
        <button
          type="button"
          className="rail-search"
          aria-label="Search the journal"
          aria-keyshortcuts="Control+K"
          onClick={props.onSearch}
        >
          <span>Search the journal</span>
          <kbd>Ctrl K</kbd>
        </button>
        <button
          type="button"
          className="ghost tiny rail-go-to-date"
          aria-keyshortcuts="Control+G"
          onClick={props.onGoToDate}
        >
          Go to a date
        </button>
      </div>

      <section className="rail-section">
        <h2>Journal</h2>
        <RecentDays
          journals={listing}
          shownDay={shownDay}
          today={today}
          onOpenJournal={props.onOpenJournal}
        />
        <DayTree
          journals={listing}
          shownDay={shownDay}
          today={today}
          onOpenJournal={props.onOpenJournal}
        />
      </section>

      <KeywordSection
        keywords={state.keywords}
        open={open}
        onAddKeyword={props.onAddKeyword}
        onRenameKeyword={props.onRenameKeyword}
        onRemoveKeyword={props.onRemoveKeyword}
      />

      <section className="rail-section">
        <h2>Notebooks</h2>
        {slugs.length === 0 ? (
          <p className="rail-empty">Notebooks appear after a registered /name is filed.</p>
        ) : (
          <ul>
            {slugs.map((slug) => (
              <li key={slug}>
                <button
                  type="button"
                  className={
                    view.kind === 'notebook' && view.slug === slug ? 'nav-item on' : 'nav-item'
                  }
                  onClick={() => props.onOpenNotebook(slug)}
                >
                  {slug}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="rail-section rail-files">
        <h2>Your files</h2>
        {props.dataDir !== null ? (
          <>
            <p className="rail-static">{baseName(props.dataDir)}</p>
            <p className="rail-path">{props.dataDir}</p>
            <p className="rail-empty">
              Days in journals/, notebooks in notebooks/. This is not the installer folder.
            </p>
            <div className="rail-folder-actions">
              <button type="button" className="ghost tiny" onClick={props.onOpenFolder}>
                Open folder
              </button>
              <button type="button" className="ghost tiny" onClick={props.onChangeFolder}>
                Change folder
              </button>
            </div>
          </>
        ) : (
          <p className="rail-empty">
            This browser keeps pages in localStorage. The desktop app saves markdown in
            Documents/Dovrel.
          </p>
        )}
      </section>

      <div className="rail-foot">
        {props.update}
        {props.conflicts !== undefined && props.conflicts.length > 0 && (
          <div className="rail-error rail-notice rail-conflicts" role="status">
            {props.conflicts.map((conflict) => (
              <div key={conflict.path} className="rail-conflict">
                <p>
                  {props.conflictTitle?.(conflict) ?? conflict.of} was also changed outside Dovrel.
                  The other version is kept in “{conflict.path}”.
                </p>
                <button
                  type="button"
                  className="ghost tiny"
                  onClick={() => props.onCompare?.(conflict)}
                >
                  Compare
                </button>
              </div>
            ))}
          </div>
        )}
        {props.folderNotice != null && (props.conflicts ?? []).length === 0 && (
          <div className="rail-error rail-notice" role="status">
            <p>{props.folderNotice}</p>
            <button type="button" className="ghost tiny" onClick={props.onDismissFolderNotice}>
              Dismiss
            </button>
          </div>
        )}
        {props.persistError !== null && (
          <div className="rail-error" role="alert">
            <p>{props.persistError}</p>
            <PersistButtons action={props.persistAction} handlers={props.persistHandlers} />
          </div>
        )}
        <div className="rail-actions">
          <button
            type="button"
            className="ghost"
            aria-keyshortcuts="Control+,"
            onClick={props.onSettings}
          >
            Settings
          </button>
          <button
            type="button"
            className="ghost"
            aria-keyshortcuts="Control+P"
            onClick={props.onPrint}
          >
            Print
          </button>
          <button type="button" className="ghost" onClick={props.onExport}>
            Export markdown
          </button>
          <button type="button" className="ghost" onClick={props.onImport}>
            Import markdown
          </button>
        </div>
      </div>
    </aside>
  );
}

/**
 * The sidebar, drawn again only while it is open or when it opens or closes: a closed panel is
 * invisible and inert, so what it shows can wait until it opens, and typing with the sidebar
 * closed costs it nothing.
 */
export const Sidebar = memo(SidebarPanel, (before, after) => !before.open && !after.open);
