/**
 * The reader's choices: the theme, the text size, spelling, the hour a new day starts and the
 * line of earlier years. They are kept by the host in its settings file beside the journal
 * folder, or in local storage without the host; both keep only the members whose value is one
 * of those below, so a damaged or unknown value falls back to its default alone.
 */

/** Which colours the page takes: the system's preference, or always light or dark. */
export type ThemeChoice = 'system' | 'light' | 'dark';

/** The reader's choices, each with a value. */
export interface Preferences {
  readonly theme: ThemeChoice;
  /** The size of the writing and the interface, in percent of the normal size. */
  readonly textSize: number;
  readonly spellCheck: boolean;
  /** The spell checker's dictionary, such as "en_US"; null for the system's language. */
  readonly spellLanguage: string | null;
  /** The hour (0 for midnight, up to 6) before which the night belongs to the day before. */
  readonly dayStartHour: number;
  /** Whether a day shows the same date of earlier years. */
  readonly onThisDay: boolean;
}

/** The members of the settings that hold a known value; the others are left out. */
export type StoredPreferences = Partial<Preferences>;

/** The choices of a reader who has made none. */
export const DEFAULT_PREFERENCES: Preferences = {
  theme: 'system',
  textSize: 100,
  spellCheck: true,
  spellLanguage: null,
  dayStartHour: 0,
  onThisDay: true,
};

/** The text sizes the larger and smaller keys step through, in percent. */
export const TEXT_SIZES: readonly number[] = [80, 90, 100, 110, 125, 150, 175, 200];

/** The smallest and largest text size a stored value may hold. */
export const TEXT_SIZE_RANGE = { lowest: 80, highest: 200 } as const;

/** The latest hour a day may start at. */
export const LATEST_DAY_START = 6;

/**
 * The longest text, in UTF-16 code units, that the engine checks the spelling of. WebKitGTK checks
 * again a share of the text that grows with it on every key: at 30 keys a second into the middle
 * of a day of 20,000 characters the keys fell behind by half a second, of 50,000 by seven seconds
 * (bench/typing.ts), against none at 10,000. A longer day or notebook is written without marks.
 */
export const SPELL_CHECK_LIMIT = 12_000;

/** Whether the engine checks the spelling of a surface holding `text`, as the choices say. */
export function checksSpelling(preferences: Preferences, text: string): boolean {
  return preferences.spellCheck && text.length <= SPELL_CHECK_LIMIT;
}

/** The local storage key of the choices in the browser build. */
export const PREFERENCES_STORAGE_KEY = 'dovrel.preferences';

const THEMES: readonly string[] = ['system', 'light', 'dark'];

function wholeNumberIn(value: unknown, lowest: number, highest: number): number | undefined {
  return typeof value === 'number' && Number.isInteger(value) && value >= lowest && value <= highest
    ? value
    : undefined;
}

/** A dictionary name as the spell checker takes it: letters, digits, "_" and "-", short. */
export function isDictionaryName(name: string): boolean {
  return /^[A-Za-z0-9_-]{1,32}$/.test(name);
}

/**
 * The members of a JSON value that hold a known value, as the settings file keeps them: nothing
 * from a value that is not an object, and only the known members with a value of their kind.
 */
export function knownPreferences(value: unknown): StoredPreferences {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const members = value as Record<string, unknown>;
  const known: { -readonly [K in keyof Preferences]?: Preferences[K] } = {};
  if (typeof members.theme === 'string' && THEMES.includes(members.theme)) {
    known.theme = members.theme as ThemeChoice;
  }
  const size = wholeNumberIn(members.textSize, TEXT_SIZE_RANGE.lowest, TEXT_SIZE_RANGE.highest);
  if (size !== undefined) known.textSize = size;
  if (typeof members.spellCheck === 'boolean') known.spellCheck = members.spellCheck;
  if (typeof members.spellLanguage === 'string' && isDictionaryName(members.spellLanguage)) {
    known.spellLanguage = members.spellLanguage;
  }
  const hour = wholeNumberIn(members.dayStartHour, 0, LATEST_DAY_START);
  if (hour !== undefined) known.dayStartHour = hour;
  if (typeof members.onThisDay === 'boolean') known.onThisDay = members.onThisDay;
  return known;
}

/** The full choices from stored members: each one missing takes its default. */
export function withDefaults(stored: StoredPreferences): Preferences {
  return { ...DEFAULT_PREFERENCES, ...stored };
}

/**
 * The members to store for the choices: all of them but a system language, which is left out so
 * that it follows the system.
 */
export function preferencesToStore(preferences: Preferences): StoredPreferences {
  const { spellLanguage, ...rest } = preferences;
  return spellLanguage === null ? rest : { ...rest, spellLanguage };
}

/**
 * The text size one step larger (`direction` 1) or smaller (-1) than the given one, within the
 * steps; a size between two steps goes to the next step in that direction.
 */
export function steppedTextSize(size: number, direction: 1 | -1): number {
  if (direction === 1) return TEXT_SIZES.find((step) => step > size) ?? size;
  return [...TEXT_SIZES].reverse().find((step) => step < size) ?? size;
}
