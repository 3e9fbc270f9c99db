import {
  memo,
  useEffect,
  useRef,
  useState,
  type FocusEvent,
  type FormEvent,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import { addableName, renamableName } from './keywordNames';

interface KeywordSectionProps {
  readonly keywords: readonly string[];
  readonly open: boolean;
  readonly onAddKeyword: (name: string) => void;
  readonly onRenameKeyword: (from: string, to: string) => void;
}

/** The registered keywords, each renameable in place, and the form that adds one. */
export const KeywordSection = memo(function KeywordSection({
  keywords,
  open,
  onAddKeyword,
  onRenameKeyword,
}: KeywordSectionProps) {
  const [newText, setNewText] = useState('');
  const [renaming, setRenaming] = useState<string | null>(null);
  const [renameText, setRenameText] = useState('');

  // The rename form does not outlive the sidebar being closed.
  if (!open && renaming !== null) {
    setRenaming(null);
    setRenameText('');
  }

  const addName = addableName(newText, keywords);
  const renameName = renamableName(renaming, renameText, keywords);

  // A press on a keyword moves an open rename form there: the focus stays put until the form
  // opens, so the open one is not closed first and the rows do not shift under the pointer.
  const keepFocus = (event: MouseEvent) => event.preventDefault();

  const closeRename = () => {
    setRenaming(null);
    setRenameText('');
  };

  const submitAdd = (event: FormEvent) => {
    event.preventDefault();
    if (addName === null) return;
    onAddKeyword(addName);
    setNewText('');
  };

  const submitRename = (event: FormEvent) => {
    event.preventDefault();
    if (renaming === null || renameName === null) return;
    if (renameName !== renaming) onRenameKeyword(renaming, renameName);
    closeRename();
  };

  return (
    <section className="rail-section">
      <h2>Keywords</h2>
      <p className="rail-empty">{keywords.length} keywords.</p>
      <ul>
        {keywords.map((slug) => (
          <li key={slug} className="keyword-row">
            {slug === renaming ? (
              <RenameForm
                slug={slug}
                text={renameText}
                canSubmit={renameName !== null}
                onText={setRenameText}
                onSubmit={submitRename}
                onClose={closeRename}
              />
            ) : (
              <button
                type="button"
                className="keyword-slug"
                onMouseDown={keepFocus}
                onClick={() => {
                  setRenaming(slug);
                  setRenameText(slug);
                }}
              >
                /{slug}
              </button>
            )}
          </li>
        ))}
      </ul>
      <form className="keyword-form" onSubmit={submitAdd}>
        <label className="sr-only" htmlFor="new-keyword">
          New keyword
        </label>
        <input
          id="new-keyword"
          placeholder="idea"
          autoComplete="off"
          spellCheck={false}
          value={newText}
          onChange={(event) => setNewText(event.target.value)}
        />
        <button type="submit" className="ghost tiny" disabled={addName === null}>
          Add
        </button>
      </form>
    </section>
  );
});

interface RenameFormProps {
  readonly slug: string;
  readonly text: string;
  readonly canSubmit: boolean;
  readonly onText: (text: string) => void;
  readonly onSubmit: (event: FormEvent) => void;
  readonly onClose: () => void;
}

/**
 * The rename form in a keyword's row. It takes the focus when it opens and closes on Escape or
 * when the focus leaves its input for anything outside the form.
 */
function RenameForm({ slug, text, canSubmit, onText, onSubmit, onClose }: RenameFormProps) {
  const formRef = useRef<HTMLFormElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const inputId = `edit-keyword-${slug}`;

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onClose();
  };

  const onBlur = (event: FocusEvent<HTMLInputElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && formRef.current?.contains(next)) return;
    onClose();
  };

  // A press on the form's own buttons keeps the focus in the input, so engines that do not
  // focus a clicked button do not close the form before its click arrives.
  const keepFocus = (event: MouseEvent) => event.preventDefault();

  return (
    <form ref={formRef} className="keyword-form keyword-edit" onSubmit={onSubmit}>
      <label className="sr-only" htmlFor={inputId}>
        Edit keyword
      </label>
      <input
        ref={inputRef}
        id={inputId}
        autoComplete="off"
        spellCheck={false}
        value={text}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
      />
      <button type="button" className="ghost tiny" onMouseDown={keepFocus} onClick={onClose}>
        Cancel
      </button>
      <button type="submit" className="ghost tiny" onMouseDown={keepFocus} disabled={!canSubmit}>
        Edit
      </button>
    </form>
  );
}
