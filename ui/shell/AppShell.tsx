import { useCallback, useRef, useState, type ReactNode } from 'react';
import { todayKey } from '../../model/calendar';
import { normalizeSlug } from '../../model/state';
import { memberText } from '../../model/textMap';
import { useJournal } from '../../store/useJournal';
import { JournalEditor } from '../editor/JournalEditor';
import { NotebookView } from '../notebook/NotebookView';
import { readHideLogDates, storeHideLogDates } from '../notebook/logDatesPreference';
import { Sidebar } from '../sidebar/Sidebar';
import { hintText } from './hintText';
import { JournalMast, NotebookMast } from './Masthead';
import {
  followRename,
  goToDay,
  initialNavigation,
  isUnlocked,
  openNotebook,
  type Navigation,
  type NavigationStep,
} from './viewState';
import { isNarrowViewport } from './viewport';

/** The update flow's two views, drawn by the shell when the host is present. */
export interface UpdateViews {
  /** The banner between the masthead and the main view. */
  readonly banner: ReactNode;
  /** The rail first in the sidebar's footer. */
  readonly rail: ReactNode;
}

export interface AppShellProps {
  /** The update flow's views; absent without the host. */
  readonly update?: UpdateViews;
}

/**
 * The page's top-level view: the sidebar and the page column with its masthead, the day or
 * notebook shown and the hint line. It holds which day or notebook is shown and wires every
 * action to the store; leaving a day commits it, so the clips still open there are filed.
 */
export function AppShell({ update }: AppShellProps) {
  const journal = useJournal();
  const { state, commitBody, renameKeyword, addKeyword } = journal;
  const today = todayKey();
  const [nav, setNavState] = useState<Navigation>(() => initialNavigation(today));
  const [sidebarOpen, setSidebarOpen] = useState(() => !isNarrowViewport());
  const [hideLogDates, setHideLogDates] = useState(() => readHideLogDates());
  const { view } = nav;
  const unlocked = isUnlocked(nav);

  // The sidebar's callbacks read the navigation through this mirror, so they keep their identity
  // and the day tree is not drawn again on every key typed.
  const navRef = useRef(nav);
  const setNav = useCallback((next: Navigation) => {
    navRef.current = next;
    setNavState(next);
  }, []);

  const take = useCallback(
    (step: NavigationStep | null): boolean => {
      if (step === null) return false;
      if (step.commit !== null) commitBody(step.commit);
      setNav(step.next);
      return true;
    },
    [commitBody, setNav],
  );

  const onGoToDay = (date: string) => {
    take(goToDay(navRef.current, date, todayKey()));
  };

  const onOpenJournal = useCallback(
    (date: string) => {
      if (take(goToDay(navRef.current, date, todayKey())) && isNarrowViewport()) {
        setSidebarOpen(false);
      }
    },
    [take],
  );

  const onOpenNotebook = useCallback(
    (slug: string) => {
      take(openNotebook(navRef.current, slug));
      if (isNarrowViewport()) setSidebarOpen(false);
    },
    [take],
  );

  const onRenameKeyword = useCallback(
    (from: string, to: string) => {
      const oldSlug = normalizeSlug(from);
      const newSlug = normalizeSlug(to);
      if (renameKeyword(oldSlug, newSlug)) {
        setNav(followRename(navRef.current, oldSlug, newSlug));
      }
    },
    [renameKeyword, setNav],
  );

  const toggleLogDates = () => {
    storeHideLogDates(!hideLogDates);
    setHideLogDates(!hideLogDates);
  };

  const closeSidebar = () => setSidebarOpen(false);
  const toggleSidebar = () => setSidebarOpen((open) => !open);

  return (
    <div className={sidebarOpen ? 'app rail-open' : 'app'}>
      <Sidebar
        state={state}
        view={view}
        today={today}
        open={sidebarOpen}
        onOpenJournal={onOpenJournal}
        onOpenNotebook={onOpenNotebook}
        onAddKeyword={addKeyword}
        onRenameKeyword={onRenameKeyword}
        persistError={journal.persistError}
        dataDir={journal.dataDir}
        onChangeFolder={() => void journal.changeFolder()}
        onOpenFolder={() => void journal.openFolder()}
        onExport={() => void journal.exportMarkdown()}
        onImport={() => void journal.importMarkdownFile()}
        onRetrySave={() => void journal.retrySave()}
        update={update?.rail}
      />
      <main className="desk">
        {view.kind === 'journal' ? (
          <JournalMast
            date={view.date}
            today={today}
            open={sidebarOpen}
            onToggle={toggleSidebar}
            onGoToDay={onGoToDay}
          />
        ) : (
          <NotebookMast
            slug={view.slug}
            query={nav.searchQuery}
            unlocked={unlocked}
            hideLogDates={hideLogDates}
            open={sidebarOpen}
            onToggle={toggleSidebar}
            onQuery={(searchQuery) => setNav({ ...navRef.current, searchQuery })}
            onToggleLogDates={toggleLogDates}
            onToggleEditing={() =>
              setNav({ ...navRef.current, unlockedNotebook: unlocked ? null : view.slug })
            }
          />
        )}
        {update?.banner}
        {view.kind === 'journal' ? (
          <JournalEditor
            key={view.date}
            date={view.date}
            value={memberText(state.journals, view.date) ?? ''}
            files={state.keywords}
            filed={state.filed}
            onChange={(text) => journal.setBody(view.date, text)}
            onActivate={closeSidebar}
          />
        ) : (
          <NotebookView
            key={view.slug}
            slug={view.slug}
            value={memberText(state.notebooks, view.slug) ?? ''}
            query={nav.searchQuery}
            unlocked={unlocked}
            hideLogDates={hideLogDates}
            onChange={(text) => journal.setNotebook(view.slug, text)}
            onActivate={closeSidebar}
          />
        )}
        <p className="hint">{hintText(view, unlocked, hideLogDates)}</p>
      </main>
    </div>
  );
}
