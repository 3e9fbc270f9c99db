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
import { keywordRefusal, nearestKeywordName } from '../../model/keywordNames';
import { normalizeSlug } from '../../model/state';
import {
  addableName,
  KEYWORD_FILTER_FROM,
  keywordMatchesFilter,
  refusalText,
  renamableName,
} from './keywordNames';

interface KeywordSectionProps {
  readonly keywords: readonly string[];
  readonly open: boolean;
  readonly onAddKeyword: (name: string) => void;
  readonly onRenameKeyword: (from: string, to: string) => void;
  /** Asks to take the keyword out of the journal. */
  readonly onRemoveKeyword: (slug: string) => void;
}

interface RefusalProps {
  readonly id: string;
  readonly keywords: readonly string[];
  readonly text: string;
  /** The keyword being renamed, whose own name is fine. */
  readonly own: string | null;
  readonly onUse: (name: string) => void;
}

/**
 * Under a keyword field: why the typed name cannot be a keyword, and the nearest name that can,
 * which a click puts into the field. Nothing while the name is fine or nothing is typed.
 */
function Refusal({ id, keywords, text, own, onUse }: RefusalProps) {
  const why = refusalText(keywordRefusal(keywords, text, own), normalizeSlug(text));
  if (why === null) return null;
  const nearest = nearestKeywordName(keywords, text, own);
  return (
    <div className="keyword-why" id={id} role="status">
      <p>{why}</p>
      {nearest !== null && (
        <button
          type="button"
          className="ghost tiny keyword-nearest"
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onUse(nearest)}
        >
          Use /{nearest}
        </button>
      )}
    </div>
  );
}

/** The registered keywords, each renameable in place, and the form that adds one. */
export const KeywordSection = memo(function KeywordSection({
  keywords,
  open,
  onAddKeyword,
  onRenameKeyword,
  onRemoveKeyword,
}: KeywordSectionProps) {
  const [newText, setNewText] = useState('');
  const [filter, setFilter] = useState('');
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

  // A long list is sorted and can be narrowed, so that Notebooks below stays in reach.
  const long = keywords.length >= KEYWORD_FILTER_FROM;
  const listed = long
    ? [...keywords].sort().filter((slug) => slug === renaming || keywordMatchesFilter(slug, filter))
    : keywords;

  return (
    <section className="rail-section">
      <h2>Keywords</h2>
      <p className="rail-empty">{keywords.length} keywords.</p>
      {long && (
        <div className="keyword-filter">
          <label className="sr-only" htmlFor="keyword-filter">
            Filter keywords
          </label>
          <input
            id="keyword-filter"
            type="search"
            placeholder="Filter keywords"
            autoComplete="off"
            spellCheck={false}
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
          />
        </div>
      )}
      {long && listed.length === 0 && <p className="rail-empty">No keyword holds “{filter}”.</p>}
      <ul className={long ? 'keyword-list long' : 'keyword-list'}>
        {listed.map((slug) => (
          <li key={slug} className="keyword-row">
            {slug === renaming ? (
              <RenameForm
                slug={slug}
                keywords={keywords}
                text={renameText}
                canSubmit={renameName !== null}
                onText={setRenameText}
                onSubmit={submitRename}
                onClose={closeRename}
                onRemove={() => {
                  closeRename();
                  onRemoveKeyword(slug);
                }}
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
          aria-describedby="new-keyword-why"
          onChange={(event) => setNewText(event.target.value)}
        />
        <button type="submit" className="ghost tiny" disabled={addName === null}>
          Add
        </button>
      </form>
      <Refusal
        id="new-keyword-why"
        keywords={keywords}
        text={newText}
        own={null}
        onUse={(name) => {
          setNewText(name);
          document.getElementById('new-keyword')?.focus();
        }}
      />
    </section>
  );
});

interface RenameFormProps {
  readonly slug: string;
  readonly keywords: readonly string[];
  readonly text: string;
  readonly canSubmit: boolean;
  readonly onText: (text: string) => void;
  readonly onSubmit: (event: FormEvent) => void;
  readonly onClose: () => void;
  readonly onRemove: () => void;
}

/**
 * The rename form in a keyword's row, with the button that removes the keyword. It takes the focus when it opens and closes on Escape or
 * when the focus leaves its input for anything outside the form.
 */
function RenameForm(props: RenameFormProps) {
  const { slug, keywords, text, canSubmit, onText, onSubmit, onClose, onRemove } = props;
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
        aria-describedby={`${inputId}-why`}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
      />
      <button type="button" className="ghost tiny" onMouseDown={keepFocus} onClick={onClose}>
        Cancel
      </button>
      <button type="submit" className="ghost tiny" onMouseDown={keepFocus} disabled={!canSubmit}>
        Edit
      </button>
      <Refusal
        id={`${inputId}-why`}
        keywords={keywords}
        text={text}
        own={slug}
        onUse={(name) => {
          onText(name);
          inputRef.current?.focus();
        }}
      />
      <button
        type="button"
        className="ghost tiny keyword-remove"
        onMouseDown={keepFocus}
        onClick={onRemove}
      >
        Remove /{slug}
      </button>
    </form>
  );
}
