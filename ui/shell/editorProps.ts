/** The inputs the shell gives the journal editor of one day. */
export interface JournalEditorProps {
  readonly date: string;
  readonly value: string;
  readonly files: readonly string[];
  readonly filed: readonly string[];
  readonly onChange: (text: string) => void;
  readonly onActivate: () => void;
}
