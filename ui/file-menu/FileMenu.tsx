import type { Ref } from 'react';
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
  /** The most height it may take, scrolling beyond it, or null to show it whole. */
  readonly maxHeight?: number | null;
  /** Receives the popup's element, which the editor measures to place it. */
  readonly menuRef?: Ref<HTMLDivElement>;
  readonly onHover: (index: number) => void;
  readonly onPick: (slug: string) => void;
}

/**
 * The "File this thought" popup under a slash being typed: the keywords that match the query,
 * the active one marked. Pressing a button on an option picks it at once without taking the
 * focus or the selection from the editor.
 */
export function FileMenu({
  items,
  activeIndex,
  query,
  top,
  left,
  maxHeight = null,
  menuRef,
  onHover,
  onPick,
}: FileMenuProps) {
  const style =
    maxHeight === null ? { top, left } : { top, left, maxHeight, overflowY: 'auto' as const };
  return (
    <div ref={menuRef} className="slash-menu" role="listbox" aria-label="Files" style={style}>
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
