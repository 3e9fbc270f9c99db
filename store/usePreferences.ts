/** The views' binding to the reader's choices. */
import { useSyncExternalStore } from 'react';
import { preferencesStore } from './journalStore';
import type { Preferences } from './preferences';

/** The choices as they stand; the view renders again after every change. */
export function usePreferences(): Preferences {
  return useSyncExternalStore(
    preferencesStore.subscribe,
    preferencesStore.current,
    preferencesStore.current,
  );
}
