import { ModalDialog } from './ModalDialog';
import { SHORTCUTS } from './shellKeys';

export interface KeyboardShortcutsProps {
  readonly onClose: () => void;
}

/** The list of the page's keys, in a small dialog that Escape or "Close" dismisses. */
export function KeyboardShortcuts({ onClose }: KeyboardShortcutsProps) {
  return (
    <ModalDialog label="Keyboard shortcuts" className="shortcuts-panel" onClose={onClose}>
      <h2>Keyboard shortcuts</h2>
      <table className="shortcuts">
        <tbody>
          {SHORTCUTS.map((line) => (
            <tr key={line.does}>
              <th scope="row">
                {line.keys.map((keys, index) => (
                  <span key={keys}>
                    {index > 0 && ' or '}
                    <kbd>{keys}</kbd>
                  </span>
                ))}
              </th>
              <td>{line.does}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="shortcuts-foot">
        <button type="button" className="ghost" onClick={onClose} autoFocus>
          Close
        </button>
      </div>
    </ModalDialog>
  );
}
