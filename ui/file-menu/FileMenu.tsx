import { slugWords } from '../../model/state';
import '../theme/file-menu.css';

/** What the keyword menu shows and how it answers the pointer. */
export interface FileMenuProps {
  /** The matching keywords, in keyword-list order. */
  readonly items: readonly string[];
  readonly activeIndex: number;
  /** What was typed after the slash. */
  readonly query: string;
  /** Top and left of the menu in viewport pixels. */
  readonly top: number;
  readonly left: number;
  readonly onHover: (index: number) => void;
  readonly onPick: (slug: string) => void;
}

/**
 * The "File this thought" popup under a slash being typed: the keywords that match the query,
 * the active one marked. Pressing a button on an option picks it at once without taking the
 * focus or the selection from the editor.
 */
export function FileMenu({ items, activeIndex, query, top, left, onHover, onPick }: FileMenuProps) {
  return (
    <div className="slash-menu" role="listbox" aria-label="Files" style={{ top, left }}>
      <div className="slash-kicker" aria-hidden="true">
        File this thought
      </div>
      {items.length === 0 ? (
        <div className="slash-empty">
          {query === ''
            ? 'Add a keyword in the sidebar first.'
            : 'No matching keyword. Add names in the sidebar.'}
        </div>
      ) : (
        <ul role="presentation">
          {items.map((slug, index) => (
            <li key={slug} role="presentation">
              <button
                type="button"
                role="option"
                tabIndex={-1}
                aria-selected={index === activeIndex}
                className={index === activeIndex ? 'on' : undefined}
                onPointerEnter={() => onHover(index)}
                onMouseDown={(event) => {
                  event.preventDefault();
                  onPick(slug);
                }}
              >
                <span className="slash-cmd">/{slug}</span>
                <span className="slash-meta">{slugWords(slug)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
