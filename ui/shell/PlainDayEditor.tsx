import type { JournalEditorProps } from './editorProps';

/**
 * A bare text area for a day's page, standing in for the journal editor: the same inputs, every
 * change handed on as the whole text, a click activating the writing surface.
 */
export function PlainDayEditor({ date, value, onChange, onActivate }: JournalEditorProps) {
  return (
    <div className="editor" style={{ display: 'flex', flex: '1 1 auto', minHeight: 0 }}>
      <textarea
        className="plain-day-face"
        style={{ flex: '1 1 auto', resize: 'none', border: 0, padding: '12px 36px 48px' }}
        aria-label={`Journal page for ${date}`}
        spellCheck={false}
        autoFocus
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onClick={onActivate}
      />
    </div>
  );
}
