/**
 * The views' binding to the journal store: the current snapshot of state, message and folder,
 * together with the journal operations.
 */
import { useMemo, useSyncExternalStore } from 'react';
import { journalOperations, journalStore, type JournalOperations } from './journalStore';
import type { JournalUi } from './store';

/** What a view gets from `useJournal`. */
export interface JournalView extends JournalUi, JournalOperations {}

/**
 * The journal as a view sees it. The view renders again after every change of the store; the
 * returned record stays the same object until then, and its operations keep their identity for
 * the life of the view.
 */
export function useJournal(): JournalView {
  const ui = useSyncExternalStore(journalStore.subscribe, journalStore.getUi, journalStore.getUi);
  return useMemo(() => ({ ...ui, ...journalOperations }), [ui]);
}
