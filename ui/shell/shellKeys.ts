/** What a key of the shell's own does; the writing surfaces never see these keys. */
export type ShellKeyAction =
  | 'previous-day'
  | 'next-day'
  | 'today'
  | 'toggle-sidebar'
  | 'search'
  | 'go-to-date'
  | 'shortcuts'
  | 'settings'
  | 'print'
  | 'text-larger'
  | 'text-smaller'
  | 'text-reset'
  | 'history';

/** The parts of a key event the shell's keys depend on. */
export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly shiftKey: boolean;
}

/**
 * The shell's action for a key press, or null for a key that belongs to whatever has the focus.
 * Ctrl stands for Cmd as well. Keys are told by their character and, for keyboards whose layout
 * puts the backslash or the slash elsewhere, by their position too.
 */
export function shellKeyAction(press: KeyPress): ShellKeyAction | null {
  const command = press.ctrlKey || press.metaKey;
  if (press.altKey && !command && !press.shiftKey) {
    if (press.key === 'ArrowLeft') return 'previous-day';
    if (press.key === 'ArrowRight') return 'next-day';
    if (press.key === 'Home') return 'today';
    return null;
  }
  if (press.key === 'F1' && !command && !press.altKey) return 'shortcuts';
  if (!command || press.altKey) return null;
  const key = press.key.toLowerCase();
  if (key === '\\' || press.code === 'Backslash') return 'toggle-sidebar';
  if (key === '/' || press.code === 'Slash') return 'shortcuts';
  // The larger key is "+" with Shift on most layouts and "=" without; the keypad's keys count too.
  if (key === '+' || key === '=' || press.code === 'NumpadAdd') return 'text-larger';
  if (press.shiftKey) return null;
  if (key === '-' || press.code === 'NumpadSubtract') return 'text-smaller';
  if (key === '0' || press.code === 'Numpad0') return 'text-reset';
  if (key === ',') return 'settings';
  if (key === 'k') return 'search';
  if (key === 'g') return 'go-to-date';
  if (key === 'p') return 'print';
  if (key === 'h') return 'history';
  return null;
}

/** One line of the keyboard shortcuts list: the keys as shown, and what they do. */
export interface ShortcutLine {
  readonly keys: readonly string[];
  readonly does: string;
}

/** The keys the shortcuts dialog lists, the editor's Enter keys among them. */
export const SHORTCUTS: readonly ShortcutLine[] = [
  { keys: ['Ctrl+K'], does: 'Search the journal' },
  { keys: ['Ctrl+G'], does: 'Go to a date' },
  { keys: ['Ctrl+H'], does: 'History of this day or notebook' },
  { keys: ['Alt+←'], does: 'Previous day' },
  { keys: ['Alt+→'], does: 'Next day' },
  { keys: ['Alt+Home'], does: 'Today' },
  { keys: ['Ctrl+\\'], does: 'Show or hide the sidebar' },
  { keys: ['Ctrl+Plus', 'Ctrl+='], does: 'Larger text' },
  { keys: ['Ctrl+Minus'], does: 'Smaller text' },
  { keys: ['Ctrl+0'], does: 'Normal text size' },
  { keys: ['Ctrl+P'], does: 'Print the day or notebook shown' },
  { keys: ['Ctrl+,'], does: 'Settings' },
  { keys: ['Esc'], does: 'Close the search, the menu or the sidebar drawer' },
  { keys: ['Enter'], does: 'New line; inside a /name clip, stays in the clip' },
  { keys: ['Shift+Enter'], does: 'Leave the clip and file it' },
  { keys: ['Tab'], does: 'Type a tab; Esc, then Tab, moves on to the next control' },
  { keys: ['Ctrl+Z', 'Ctrl+Shift+Z'], does: 'Undo, redo (also a filing)' },
  { keys: ['F1', 'Ctrl+/'], does: 'Keyboard shortcuts' },
];
