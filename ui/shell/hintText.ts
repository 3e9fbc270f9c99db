import type { ViewState } from './viewState';

/** The hint line under the main view, by view and, for a notebook, by lock and hidden dates. */
export function hintText(view: ViewState, unlocked: boolean, hideLogDates: boolean): string {
  if (view.kind === 'journal') {
    return 'Write here. Enter stays in a /name clip. Shift+Enter, changing day, or closing the app files it.';
  }
  if (unlocked) {
    return hideLogDates
      ? 'Log dates show while editing. Lock to hide them again.'
      : 'Editing this notebook does not change the journal. New clips still append at the bottom.';
  }
  return hideLogDates
    ? 'Log dates are hidden.'
    : 'This notebook is read-only until you activate editing.';
}
