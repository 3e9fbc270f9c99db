import { useId } from 'react';
import {
  LATEST_DAY_START,
  TEXT_SIZES,
  type Preferences,
  type ThemeChoice,
} from '../../store/preferences';
import { useDictionaries } from '../../store/useDictionaries';
import { ModalDialog } from './ModalDialog';

export interface SettingsDialogProps {
  readonly preferences: Preferences;
  readonly onChange: (update: Partial<Preferences>) => void;
  readonly onClose: () => void;
}

const THEMES: readonly { readonly value: ThemeChoice; readonly label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

/** The name of the hour a day starts at: "Midnight", then "1 a.m." to "6 a.m.". */
export function dayStartLabel(hour: number): string {
  return hour === 0 ? 'Midnight' : `${hour} a.m.`;
}

/**
 * The reader's choices in a modal dialog: the theme, the text size, spelling and its language,
 * the hour a new day starts and the line of earlier years. Every change takes effect and is
 * remembered at once; Escape or "Close" dismisses it. It opens with the focus on the theme chosen.
 */
export function SettingsDialog({ preferences, onChange, onClose }: SettingsDialogProps) {
  const id = useId();
  const dictionaries = useDictionaries();
  const hours = Array.from({ length: LATEST_DAY_START + 1 }, (_, hour) => hour);
  const sizes = TEXT_SIZES.includes(preferences.textSize)
    ? TEXT_SIZES
    : [...TEXT_SIZES, preferences.textSize].sort((a, b) => a - b);
  return (
    <ModalDialog label="Settings" className="settings-panel" onClose={onClose}>
      <h2>Settings</h2>
      <fieldset className="settings-group">
        <legend>Theme</legend>
        <div className="settings-choices">
          {THEMES.map(({ value, label }) => (
            <label key={value} className="settings-choice">
              <input
                type="radio"
                name={`${id}-theme`}
                value={value}
                checked={preferences.theme === value}
                onChange={() => onChange({ theme: value })}
              />
              {label}
            </label>
          ))}
        </div>
      </fieldset>
      <div className="settings-row">
        <label htmlFor={`${id}-size`}>Text size</label>
        <select
          id={`${id}-size`}
          value={preferences.textSize}
          onChange={(event) => onChange({ textSize: Number(event.target.value) })}
        >
          {sizes.map((size) => (
            <option key={size} value={size}>
              {size} %
            </option>
          ))}
        </select>
      </div>
      <div className="settings-row">
        <label className="settings-choice">
          <input
            type="checkbox"
            checked={preferences.spellCheck}
            onChange={(event) => onChange({ spellCheck: event.target.checked })}
          />
          Check spelling
        </label>
      </div>
      {dictionaries.length > 0 && (
        <div className="settings-row">
          <label htmlFor={`${id}-language`}>Spelling language</label>
          <select
            id={`${id}-language`}
            value={preferences.spellLanguage ?? ''}
            disabled={!preferences.spellCheck}
            onChange={(event) =>
              onChange({ spellLanguage: event.target.value === '' ? null : event.target.value })
            }
          >
            <option value="">The system's language</option>
            {dictionaries.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        </div>
      )}
      <div className="settings-row">
        <label htmlFor={`${id}-day-start`}>A new day starts at</label>
        <select
          id={`${id}-day-start`}
          value={preferences.dayStartHour}
          onChange={(event) => onChange({ dayStartHour: Number(event.target.value) })}
        >
          {hours.map((hour) => (
            <option key={hour} value={hour}>
              {dayStartLabel(hour)}
            </option>
          ))}
        </select>
      </div>
      <div className="settings-row">
        <label className="settings-choice">
          <input
            type="checkbox"
            checked={preferences.onThisDay}
            onChange={(event) => onChange({ onThisDay: event.target.checked })}
          />
          Show “On this day” with the same date in earlier years
        </label>
      </div>
      <div className="shortcuts-foot">
        <button type="button" className="ghost" onClick={onClose}>
          Close
        </button>
      </div>
    </ModalDialog>
  );
}
