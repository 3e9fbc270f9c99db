/**
 * The page's holder of the reader's choices: views read them and subscribe to their changes;
 * each change is remembered at once, by the host in its settings file or by the page in local
 * storage.
 */
import {
  PREFERENCES_STORAGE_KEY,
  knownPreferences,
  preferencesToStore,
  withDefaults,
  type Preferences,
  type StoredPreferences,
} from './preferences';

/** The choices and the operations on them. */
export interface PreferencesStore {
  /** The choices as they stand. */
  readonly current: () => Preferences;
  /** Calls the listener after every change; answers the function that stops that. */
  readonly subscribe: (listener: () => void) => () => void;
  /** Changes some choices and remembers them all. */
  readonly change: (update: Partial<Preferences>) => void;
  /** Takes the choices read from where they are kept, without writing them back. */
  readonly adopt: (stored: StoredPreferences) => void;
}

/** Where the choices are kept: a function that remembers the members to store. */
export type RememberPreferences = (stored: StoredPreferences) => void;

/** A holder of the choices that starts from the stored members and remembers through `remember`. */
export function createPreferencesStore(
  initial: StoredPreferences,
  remember: RememberPreferences,
): PreferencesStore {
  let preferences = withDefaults(knownPreferences(initial));
  const listeners = new Set<() => void>();
  const publish = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    current: () => preferences,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    change: (update) => {
      // A member of the update with an unknown value leaves that choice as it was; the system
      // language (null) is a choice of its own.
      const known: Partial<Preferences> = knownPreferences(update);
      const next = {
        ...preferences,
        ...known,
        ...(update.spellLanguage === null ? { spellLanguage: null } : {}),
      };
      preferences = next;
      remember(preferencesToStore(next));
      publish();
    },
    adopt: (stored) => {
      preferences = withDefaults(knownPreferences(stored));
      publish();
    },
  };
}

/** The members kept in a storage, or none when it has none, refuses, or holds no JSON object. */
export function storedPreferencesIn(storage: Pick<Storage, 'getItem'> | null): StoredPreferences {
  try {
    const text = storage?.getItem(PREFERENCES_STORAGE_KEY);
    return typeof text === 'string' ? knownPreferences(JSON.parse(text)) : {};
  } catch {
    return {};
  }
}

/** Remembers the members in a storage; a full or refused storage keeps them for this run only. */
export function rememberIn(storage: Pick<Storage, 'setItem'> | null): RememberPreferences {
  return (stored) => {
    try {
      storage?.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify(stored));
    } catch {
      // Kept for this run only.
    }
  };
}
