/**
 * The choices that belong to the whole page, put on its root element: the theme (none while it
 * follows the system) and the text size, which scales the interface and the writing alike.
 */
import type { Preferences } from '../../store/preferences';

/** The root's attribute that holds a chosen theme; the style sheet's dark and light rules key on it. */
export const THEME_ATTRIBUTE = 'data-theme';

/** The custom property of the text size, as a factor of the normal size. */
export const TEXT_SCALE_PROPERTY = '--text-scale';

/** Puts the theme and the text size of the choices on the root element. */
export function applyPreferences(root: HTMLElement, preferences: Preferences): void {
  if (preferences.theme === 'system') root.removeAttribute(THEME_ATTRIBUTE);
  else root.setAttribute(THEME_ATTRIBUTE, preferences.theme);
  root.style.setProperty(TEXT_SCALE_PROPERTY, String(preferences.textSize / 100));
}
