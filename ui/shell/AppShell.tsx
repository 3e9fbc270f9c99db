import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { flushSync } from 'react-dom';
import { addDays, dayLabel, fullDayLabel, journalDayKey, nextDayStart } from '../../model/calendar';
import { normalizeSlug, type JournalState } from '../../model/state';
import { dayPath, notebookPath, type ConflictCopy } from '../../store/store';
import { ConflictAlert } from './ConflictAlert';
import { ConflictDialog } from './ConflictDialog';
import { HistoryDialog } from './HistoryDialog';
import { memberText } from '../../model/textMap';
import { preferencesStore } from '../../store/journalStore';
import { checksSpelling, steppedTextSize } from '../../store/preferences';
import { useJournal } from '../../store/useJournal';
import { setSpellChecking } from '../../store/hostCommands';
import { usePreferences } from '../../store/usePreferences';
import { writingAlignment } from '../editor/writingAlignment';
import { JournalEditor } from '../editor/JournalEditor';
import { measureCaret } from '../editor/measure';
import { NotebookView } from '../notebook/NotebookView';
import { readHideLogDates, storeHideLogDates } from '../notebook/logDatesPreference';
import { GoToDate } from '../calendar/GoToDate';
import { searchNotebook, stepHit, strippedOffset, stripLogDates } from '../notebook/notebookText';
import type { TextRange } from '../search/revealRange';
import { SearchPanel, type SearchTarget } from '../search/SearchPanel';
import { Sidebar } from '../sidebar/Sidebar';
import { readSidebarOpen, storeSidebarOpen } from '../sidebar/sidebarPreferences';
import { drawerTabStops, nextTabStop } from './drawerFocus';
import { hintText } from './hintText';
import { KeyboardShortcuts } from './KeyboardShortcuts';
import { JournalMast, NotebookMast } from './Masthead';
import type { PersistHandlers } from './PersistButtons';
import { QuestionDialog } from './QuestionDialog';
import { shellKeyAction } from './shellKeys';
import { SIDEBAR_ID } from './sidebarId';
import { PageFoot } from './PageFoot';
import { PrintCopy } from './PrintCopy';
import { SaveAlert } from './SaveAlert';
import { SettingsDialog } from './SettingsDialog';
import { StatusLine } from './StatusLine';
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

/**
 * The one dialog over the page, if any: the search, the calendar, the list of keys, the
 * settings, the history of what is shown, or the comparison of a conflict.
 */
type Overlay = 'search' | 'calendar' | 'shortcuts' | 'settings' | 'history' | 'compare' | null;

/** The file path of a conflict's day or notebook as the page names it. */
function fileTitle(path: string): string {
  const day = /^journals\/(\d{4}-\d{2}-\d{2})\.md$/.exec(path);
  if (day !== null) return dayLabel(day[1] ?? '');
  const notebook = /^notebooks\/(.+)\.md$/.exec(path);
  return notebook === null ? path : `the notebook ${notebook[1] ?? ''}`;
}

/** The name of a conflict's day or notebook. */
const conflictTitle = (conflict: ConflictCopy): string => fileTitle(conflict.of);

/** The text the journal holds for a day or notebook file path. */
function fileTextOf(state: JournalState, path: string): string {
  const day = /^journals\/(\d{4}-\d{2}-\d{2})\.md$/.exec(path);
  if (day !== null) return memberText(state.journals, day[1] ?? '') ?? '';
  const notebook = /^notebooks\/(.+)\.md$/.exec(path);
  return notebook === null ? '' : (memberText(state.notebooks, notebook[1] ?? '') ?? '');
}

/**
 * Types a text in place of everything in the shown writing surface, through the document's
 * editing commands, so that the surface's own undo takes it back. A surface that is read-only
 * (a locked notebook) is left alone.
 */
function typeIntoSurface(text: string): void {
  const face = document.querySelector<HTMLTextAreaElement>('.desk textarea');
  if (face === null || face.readOnly || face.hidden) return;
  face.focus();
  face.select();
  // The one way to replace a text area's text that its undo history records.
  document.execCommand('insertText', false, text);
}

/** A stretch to select once a day or notebook opens from the search. */
interface Reveal {
  readonly kind: 'day' | 'notebook';
  readonly key: string;
  readonly range: TextRange;
}

export interface AppShellProps {
  /** The update flow's views; absent without the host. */
  readonly update?: UpdateViews;
}

/** The writing surface with the focus, and how far below its top edge its caret stands. */
interface CaretPlace {
  readonly surface: HTMLTextAreaElement;
  readonly offset: number;
}

function caretPlace(): CaretPlace | null {
  const surface = document.activeElement;
  if (!(surface instanceof HTMLTextAreaElement)) return null;
  const caret = measureCaret(surface, surface.selectionEnd);
  return { surface, offset: caret.top - surface.getBoundingClientRect().top };
}

/** A notebook's text as its view shows it while locked: without log dates when they are hidden. */
function shownNotebookText(text: string, hideLogDates: boolean): string {
  return hideLogDates ? stripLogDates(text) : text;
}

/**
 * Today's date key: the journal day of the present moment, which begins at the hour the reader
 * chose (midnight unless another was chosen).
 */
function currentDay(): string {
  return journalDayKey(new Date(), preferencesStore.current().dayStartHour);
}

/** The masthead's button that shows and hides the sidebar. */
const SIDEBAR_TOGGLE = `.mast [aria-controls="${SIDEBAR_ID}"]`;

/**
 * The page's top-level view: the sidebar and the page column with its masthead, the day or
 * notebook shown and the hint line. It holds which day or notebook is shown and wires every
 * action to the store; leaving a day commits it, so the clips still open there are filed.
 */
export function AppShell({ update }: AppShellProps) {
  const journal = useJournal();
  const preferences = usePreferences();
  const { state, commitBody, renameKeyword, addKeyword } = journal;
  const today = currentDay();
  // At the hour a new day starts the shell is drawn again, so the today mark, the Today entry
  // and the next-day arrow follow; the day shown stays until the user leaves it.
  const [, setDayChanges] = useState(0);
  const { dayStartHour } = preferences;
  useEffect(() => {
    const wait = nextDayStart(new Date(), dayStartHour).getTime() - Date.now();
    const timer = setTimeout(() => setDayChanges((n) => n + 1), Math.max(wait, 0) + 50);
    return () => clearTimeout(timer);
  }, [today, dayStartHour]);
  const [nav, setNavState] = useState<Navigation>(() => initialNavigation(today));
  // The sidebar opens as it was left; a narrow window starts with its drawer closed, since an
  // open drawer would cover the page the window opens on.
  const [sidebarOpen, setSidebarOpenState] = useState(
    () => !isNarrowViewport() && (readSidebarOpen() ?? true),
  );
  const setSidebarOpen = useCallback((next: boolean | ((open: boolean) => boolean)) => {
    setSidebarOpenState((was) => {
      const open = typeof next === 'function' ? next(was) : next;
      // Only a wide window's sidebar is remembered: a drawer closes by itself after each choice.
      if (open !== was && !isNarrowViewport()) storeSidebarOpen(open);
      return open;
    });
  }, []);
  const [hideLogDates, setHideLogDates] = useState(() => readHideLogDates());
  const [reveal, setReveal] = useState<Reveal | null>(null);
  const { view } = nav;
  const daySpelling =
    view.kind === 'journal' &&
    checksSpelling(preferences, memberText(state.journals, view.date) ?? '');
  // The host's spell checker is on only while the shown day wants it (a notebook says its own).
  useEffect(() => {
    if (view.kind === 'journal') setSpellChecking(daySpelling);
  }, [view.kind, daySpelling]);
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
      setReveal(null);
      return true;
    },
    [commitBody, setNav],
  );

  const onGoToDay = (date: string) => {
    take(goToDay(navRef.current, date, currentDay()));
  };

  const onOpenJournal = useCallback(
    (date: string) => {
      if (take(goToDay(navRef.current, date, currentDay())) && isNarrowViewport()) {
        setSidebarOpen(false);
      }
    },
    [take, setSidebarOpen],
  );

  const onOpenNotebook = useCallback(
    (slug: string) => {
      take(openNotebook(navRef.current, slug));
      if (isNarrowViewport()) setSidebarOpen(false);
    },
    [take, setSidebarOpen],
  );

  const onRenameKeyword = useCallback(
    (from: string, to: string) => {
      const oldSlug = normalizeSlug(from);
      const newSlug = normalizeSlug(to);
      if (renameKeyword(oldSlug, newSlug, writingAlignment(document))) {
        setNav(followRename(navRef.current, oldSlug, newSlug));
      }
    },
    [renameKeyword, setNav],
  );

  const onDeleteNotebook = (slug: string) => {
    void journal.deleteNotebook(slug).then((deleted) => {
      const shown = navRef.current.view;
      if (deleted && shown.kind === 'notebook' && shown.slug === slug) {
        take(goToDay(navRef.current, currentDay(), currentDay()));
      }
    });
  };

  const persistHandlers: PersistHandlers = {
    onRetrySave: () => void journal.retrySave(),
    onDismiss: journal.dismissMessage,
    onChooseFile: () => void journal.importMarkdownFile(),
    onMakeFolderAgain: journal.makeFolderAgain,
    onChooseFolder: () => void journal.changeFolder(),
  };

  const toggleLogDates = () => {
    storeHideLogDates(!hideLogDates);
    setHideLogDates(!hideLogDates);
  };

  const closeSidebar = () => setSidebarOpen(false);
  const toggleSidebar = () => setSidebarOpen((open) => !open);
  const saveFailed = journal.persistError !== null;

  // The search, the calendar and the list of keys: one at a time. Closing one puts the focus
  // back where the user was; opening a day or notebook from one leaves it there.
  const [overlay, setOverlay] = useState<Overlay>(null);
  const returnFocus = useRef<HTMLElement | null>(null);
  const openOverlay = useCallback((next: Exclude<Overlay, null>) => {
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && focused.closest('dialog') === null) {
      returnFocus.current = focused;
    }
    setOverlay(next);
  }, []);
  const closeOverlay = useCallback(() => setOverlay(null), []);
  // The focus goes back once the dialog has gone: while it is open the page behind it is inert.
  useEffect(() => {
    if (overlay !== null) return;
    const back = returnFocus.current;
    returnFocus.current = null;
    if (!back?.isConnected) return;
    // The engine may have handed the focus back itself as the dialog closed, without the text
    // area taking typing again (Chromium); taking it anew makes it whole.
    if (document.activeElement === back) back.blur();
    back.focus({ preventScroll: true });
  }, [overlay]);
  const onSearch = useCallback(() => openOverlay('search'), [openOverlay]);
  const onSettings = useCallback(() => openOverlay('settings'), [openOverlay]);

  // The copy of the whole text that the print layout shows is drawn only while printing, so
  // it costs typing nothing; it is there before the engine lays the page out for the printer.
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    const before = () => flushSync(() => setPrinting(true));
    const after = () => setPrinting(false);
    window.addEventListener('beforeprint', before);
    window.addEventListener('afterprint', after);
    return () => {
      window.removeEventListener('beforeprint', before);
      window.removeEventListener('afterprint', after);
    };
  }, []);
  const onPrint = useCallback(() => {
    flushSync(() => setPrinting(true));
    window.print();
  }, []);
  const onHistory = useCallback(() => openOverlay('history'), [openOverlay]);
  const [comparing, setComparing] = useState<string | null>(null);
  const onCompare = useCallback(
    (copy: string) => {
      setComparing(copy);
      openOverlay('compare');
    },
    [openOverlay],
  );
  const onCompareConflict = useCallback((c: ConflictCopy) => onCompare(c.path), [onCompare]);
  const shownPath = view.kind === 'journal' ? dayPath(view.date) : notebookPath(view.slug);
  const shownTitle = view.kind === 'journal' ? dayLabel(view.date) : view.slug;
  const onRestore = (text: string) => {
    const path = shownPath;
    setOverlay(null);
    // Once the dialog has gone and the surface has the focus back, the text is typed into it.
    window.setTimeout(
      () => void journal.restoreVersion(path, text, () => typeIntoSurface(text)),
      0,
    );
  };
  const conflict = journal.conflicts.find((c) => c.path === comparing) ?? null;
  const onGoToDate = useCallback(() => openOverlay('calendar'), [openOverlay]);

  const openFromOverlay = (kind: 'day' | 'notebook', key: string, hit: TextRange | null) => {
    returnFocus.current = null;
    setOverlay(null);
    const opened =
      kind === 'day'
        ? take(goToDay(navRef.current, key, currentDay()))
        : take(openNotebook(navRef.current, key));
    if (!opened) return;
    if (isNarrowViewport()) setSidebarOpen(false);
    let range = hit;
    if (range !== null && kind === 'notebook' && hideLogDates) {
      // A notebook opens locked, so with dates hidden it shows its text without them.
      const text = memberText(state.notebooks, key) ?? '';
      range = { start: strippedOffset(text, range.start), end: strippedOffset(text, range.end) };
      if (stripLogDates(text) === text) range = hit;
    }
    setReveal(range === null ? null : { kind, key, range });
  };
  const onSearchOpen = (target: SearchTarget) =>
    openFromOverlay(target.kind, target.key, target.hit);

  // A new text size lays the text out anew: the surface being written in is scrolled so that
  // its caret stays where it was in the view, or as near as the view allows.
  const keepCaretInView = useRef<CaretPlace | null>(null);
  const { textSize } = preferences;
  useLayoutEffect(() => {
    const kept = keepCaretInView.current;
    keepCaretInView.current = null;
    if (kept === null || !kept.surface.isConnected) return;
    const { surface, offset } = kept;
    const caret = measureCaret(surface, surface.selectionEnd);
    const top = surface.getBoundingClientRect().top;
    const wanted = Math.min(Math.max(offset, 0), surface.clientHeight - caret.height);
    surface.scrollTop += caret.top - top - Math.max(wanted, 0);
  }, [textSize]);

  // The shell's keys are taken before anything else sees them, so none of them reaches a writing
  // surface as text or as one of its own keys.
  const keys = useRef({ overlay, sidebarOpen });
  useLayoutEffect(() => {
    keys.current = { overlay, sidebarOpen };
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.isComposing) return;
      const action = shellKeyAction(event);
      if (action === null) return;
      event.preventDefault();
      event.stopPropagation();
      const { view: shown } = navRef.current;
      const open = keys.current.overlay !== null;
      switch (action) {
        case 'search':
          if (keys.current.overlay === 'search') {
            document.querySelector<HTMLInputElement>('.search-panel input')?.select();
          } else openOverlay('search');
          return;
        case 'go-to-date':
          openOverlay('calendar');
          return;
        case 'shortcuts':
          openOverlay('shortcuts');
          return;
        case 'settings':
          openOverlay('settings');
          return;
        case 'print':
          if (!open) onPrint();
          return;
        case 'text-larger':
        case 'text-smaller':
          keepCaretInView.current = caretPlace();
          preferencesStore.change({
            textSize: steppedTextSize(
              preferencesStore.current().textSize,
              action === 'text-larger' ? 1 : -1,
            ),
          });
          return;
        case 'text-reset':
          keepCaretInView.current = caretPlace();
          preferencesStore.change({ textSize: 100 });
          return;
        case 'history':
          if (!open) openOverlay('history');
          return;
        case 'toggle-sidebar':
          if (!open) setSidebarOpen((was) => !was);
          return;
        case 'today':
          if (!open) take(goToDay(navRef.current, currentDay(), currentDay()));
          return;
        case 'previous-day':
        case 'next-day':
          if (open || shown.kind !== 'journal') return;
          take(
            goToDay(
              navRef.current,
              addDays(shown.date, action === 'next-day' ? 1 : -1),
              currentDay(),
            ),
          );
          return;
      }
    };
    // Escape closes the narrow drawer only when nothing nearer the focus (a menu, a form, a
    // dialog) took it first.
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
      if (keys.current.overlay !== null || !keys.current.sidebarOpen || !isNarrowViewport()) {
        return;
      }
      event.preventDefault();
      setSidebarOpen(false);
      // The focus goes back to the drawer's toggle, which stays where it was.
      document.querySelector<HTMLElement>(SIDEBAR_TOGGLE)?.focus();
    };
    // While the narrow drawer is open, Tab goes round its toggle and the drawer, not into the
    // page the drawer covers.
    const onTab = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.defaultPrevented || event.isComposing) return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (keys.current.overlay !== null || !keys.current.sidebarOpen || !isNarrowViewport()) {
        return;
      }
      const drawer = document.getElementById(SIDEBAR_ID);
      if (drawer === null) return;
      const toggle = document.querySelector<HTMLElement>(SIDEBAR_TOGGLE);
      const next = nextTabStop(
        drawerTabStops(toggle, drawer),
        document.activeElement,
        event.shiftKey,
      );
      if (next === null) return;
      event.preventDefault();
      next.focus();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keydown', onEscape);
    window.addEventListener('keydown', onTab);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keydown', onEscape);
      window.removeEventListener('keydown', onTab);
    };
  }, [openOverlay, take, setSidebarOpen, onPrint]);

  // The notebook search's current hit: it starts at the first for every notebook and query.
  const notebookSlug = view.kind === 'notebook' ? view.slug : null;
  const notebookText =
    notebookSlug === null ? '' : (memberText(state.notebooks, notebookSlug) ?? '');
  const stripped = hideLogDates && !unlocked;
  const hitCount = useMemo(() => {
    if (notebookSlug === null) return 0;
    const found = searchNotebook(
      stripped ? stripLogDates(notebookText) : notebookText,
      nav.searchQuery,
    );
    return found.kind === 'hits' ? found.hits.length : 0;
  }, [notebookSlug, notebookText, stripped, nav.searchQuery]);
  const hitKey = `${notebookSlug ?? ''}\n${nav.searchQuery}`;
  const [hitAt, setHitAt] = useState({ key: hitKey, index: 0 });
  const currentHit = hitAt.key === hitKey ? Math.min(hitAt.index, Math.max(0, hitCount - 1)) : 0;
  const onStepHit = (step: 1 | -1) =>
    setHitAt({ key: hitKey, index: stepHit(currentHit, hitCount, step) });

  const shownReveal =
    reveal !== null &&
    ((reveal.kind === 'day' && view.kind === 'journal' && view.date === reveal.key) ||
      (reveal.kind === 'notebook' && view.kind === 'notebook' && view.slug === reveal.key))
      ? reveal.range
      : undefined;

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
        onRemoveKeyword={(slug) => void journal.removeKeyword(slug)}
        persistError={journal.persistError}
        persistAction={journal.persistAction}
        dataDir={journal.dataDir}
        onChangeFolder={() => void journal.changeFolder()}
        onOpenFolder={() => void journal.openFolder()}
        onExport={() => void journal.exportMarkdown()}
        onImport={() => void journal.importMarkdownFile()}
        persistHandlers={persistHandlers}
        onSearch={onSearch}
        onGoToDate={onGoToDate}
        onSettings={onSettings}
        onPrint={onPrint}
        folderNotice={journal.folderNotice}
        conflicts={journal.conflicts}
        conflictTitle={conflictTitle}
        onCompare={onCompareConflict}
        onDismissFolderNotice={journal.dismissFolderNotice}
        update={update?.rail}
      />
      {sidebarOpen && <div className="rail-backdrop" aria-hidden="true" onClick={closeSidebar} />}
      <main className="desk">
        {view.kind === 'journal' ? (
          <JournalMast
            date={view.date}
            today={today}
            open={sidebarOpen}
            saveFailed={saveFailed}
            conflicted={journal.conflicts.length > 0}
            onToggle={toggleSidebar}
            onGoToDay={onGoToDay}
            onHistory={onHistory}
          />
        ) : (
          <NotebookMast
            slug={view.slug}
            query={nav.searchQuery}
            unlocked={unlocked}
            hideLogDates={hideLogDates}
            open={sidebarOpen}
            saveFailed={saveFailed}
            conflicted={journal.conflicts.length > 0}
            onToggle={toggleSidebar}
            onHistory={onHistory}
            onQuery={(searchQuery) => setNav({ ...navRef.current, searchQuery })}
            onToggleLogDates={toggleLogDates}
            onToggleEditing={() =>
              setNav({ ...navRef.current, unlockedNotebook: unlocked ? null : view.slug })
            }
            onDelete={() => onDeleteNotebook(view.slug)}
            hitCount={hitCount}
            currentHit={currentHit}
            onStepHit={onStepHit}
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
            onChange={(text, takeBack) => journal.setBody(view.date, text, takeBack)}
            canTakeBack={journal.canTakeBack}
            onActivate={closeSidebar}
            selection={shownReveal}
            spellCheck={daySpelling}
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
            selection={shownReveal}
            currentHit={currentHit}
            onOpenDay={onOpenJournal}
          />
        )}
        {view.kind === 'journal' ? (
          <PageFoot
            key={`foot ${view.date}`}
            text={memberText(state.journals, view.date) ?? ''}
            day={{
              journals: state.journals,
              date: view.date,
              today,
              onThisDay: preferences.onThisDay,
              onOpen: onGoToDay,
            }}
          />
        ) : (
          <PageFoot
            key={`foot ${view.slug}`}
            text={
              unlocked
                ? (memberText(state.notebooks, view.slug) ?? '')
                : shownNotebookText(memberText(state.notebooks, view.slug) ?? '', hideLogDates)
            }
          />
        )}
        <SaveAlert
          message={journal.persistError}
          action={journal.persistAction}
          sidebarOpen={sidebarOpen}
          handlers={persistHandlers}
        />
        {!sidebarOpen && (
          <ConflictAlert
            conflicts={journal.conflicts}
            titleOf={conflictTitle}
            onCompare={onCompareConflict}
          />
        )}
        <StatusLine notice={journal.notice} />
        <p className="hint">{hintText(view, unlocked, hideLogDates)}</p>
        {printing &&
          (view.kind === 'journal' ? (
            <PrintCopy
              kicker="Journal"
              heading={fullDayLabel(view.date)}
              text={memberText(state.journals, view.date) ?? ''}
              keywords={state.keywords}
            />
          ) : (
            <PrintCopy
              kicker="Notebook"
              heading={view.slug}
              text={shownNotebookText(memberText(state.notebooks, view.slug) ?? '', hideLogDates)}
              keywords={[]}
            />
          ))}
      </main>
      <QuestionDialog />
      {overlay === 'search' && (
        <SearchPanel state={state} today={today} onOpen={onSearchOpen} onClose={closeOverlay} />
      )}
      {overlay === 'calendar' && (
        <GoToDate
          journals={state.journals}
          today={today}
          start={view.kind === 'journal' ? view.date : today}
          onOpen={(date) => openFromOverlay('day', date, null)}
          onClose={closeOverlay}
        />
      )}
      {overlay === 'shortcuts' && <KeyboardShortcuts onClose={closeOverlay} />}
      {overlay === 'settings' && (
        <SettingsDialog
          preferences={preferences}
          onChange={preferencesStore.change}
          onClose={closeOverlay}
        />
      )}
      {overlay === 'history' && (
        <HistoryDialog
          key={shownPath}
          path={shownPath}
          title={shownTitle}
          current={fileTextOf(state, shownPath)}
          history={journal.history}
          onRestore={onRestore}
          onClose={closeOverlay}
        />
      )}
      {overlay === 'compare' && conflict !== null && (
        <ConflictDialog
          conflict={conflict}
          title={fileTitle(conflict.of)}
          ours={fileTextOf(state, conflict.of)}
          onSettle={(choice) => journal.settleConflict(conflict.path, choice)}
          onClose={closeOverlay}
        />
      )}
    </div>
  );
}
