import { isFutureDay } from '../../model/state';

/** What the main area shows: the journal editor for one day, or one keyword's notebook. */
export type ViewState =
  | { readonly kind: 'journal'; readonly date: string }
  | { readonly kind: 'notebook'; readonly slug: string };

/**
 * The shell's navigation: the view, the one notebook whose editing is activated (only ever the
 * shown one) and the notebook search text. Every navigation locks and clears the search.
 */
export interface Navigation {
  readonly view: ViewState;
  readonly unlockedNotebook: string | null;
  readonly searchQuery: string;
}

/**
 * One navigation step: the navigation that follows, and the day that has to be committed before
 * it is shown (the day being left, so its open clips are filed), or null when nothing is left.
 */
export interface NavigationStep {
  readonly next: Navigation;
  readonly commit: string | null;
}

/** The journal view of a day. */
export function journalView(date: string): ViewState {
  return { kind: 'journal', date };
}

/** The notebook view of a slug. */
export function notebookView(slug: string): ViewState {
  return { kind: 'notebook', slug };
}

/** The navigation the page starts with: today's day, nothing unlocked, no search. */
export function initialNavigation(today: string): Navigation {
  return { view: journalView(today), unlockedNotebook: null, searchQuery: '' };
}

/**
 * The day that leaving `from` for `to` commits: the shown day when a journal day is left for
 * another day or any notebook; none when staying on the same day or when leaving a notebook.
 */
export function dayLeft(from: ViewState, to: ViewState): string | null {
  if (from.kind !== 'journal') return null;
  if (to.kind === 'journal' && to.date === from.date) return null;
  return from.date;
}

/**
 * Going to a day: null when the day lies after today (a future day is never shown), else the
 * step to that day with editing locked and the search cleared.
 */
export function goToDay(nav: Navigation, date: string, today: string): NavigationStep | null {
  if (isFutureDay(date, today)) return null;
  const view = journalView(date);
  return {
    next: { view, unlockedNotebook: null, searchQuery: '' },
    commit: dayLeft(nav.view, view),
  };
}

/** Opening a notebook: the step to it, always locked and without a search. */
export function openNotebook(nav: Navigation, slug: string): NavigationStep {
  const view = notebookView(slug);
  return {
    next: { view, unlockedNotebook: null, searchQuery: '' },
    commit: dayLeft(nav.view, view),
  };
}

/**
 * The navigation after the keyword `from` was renamed to `to`: an open notebook of the old name
 * shows the new one, and an unlocked one stays unlocked under it. Nothing is committed or cleared.
 */
export function followRename(nav: Navigation, from: string, to: string): Navigation {
  const view = nav.view.kind === 'notebook' && nav.view.slug === from ? notebookView(to) : nav.view;
  const unlockedNotebook = nav.unlockedNotebook === from ? to : nav.unlockedNotebook;
  if (view === nav.view && unlockedNotebook === nav.unlockedNotebook) return nav;
  return { ...nav, view, unlockedNotebook };
}

/** Whether the notebook shown is the unlocked one. */
export function isUnlocked(nav: Navigation): boolean {
  return nav.view.kind === 'notebook' && nav.unlockedNotebook === nav.view.slug;
}
