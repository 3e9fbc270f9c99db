import {
  useEffect,
  useEffectEvent,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
} from 'react';
import { checksSpelling } from '../../store/preferences';
import { usePreferences } from '../../store/usePreferences';
import { setSpellChecking } from '../../store/hostCommands';
import { measureTextWidth } from '../editor/measure';
import { revealRange, scrollOffsetIntoView, type TextRange } from '../search/revealRange';
import { hitRuns, logDateAt, searchNotebook, stripLogDates, tabText } from './notebookText';

export interface NotebookViewProps {
  readonly slug: string;
  readonly value: string;
  readonly query: string;
  readonly unlocked: boolean;
  readonly hideLogDates: boolean;
  readonly onChange: (text: string) => void;
  readonly onActivate: () => void;
  /** A stretch of the shown text to select and scroll into view, such as a search hit. */
  readonly selection?: TextRange;
  /** Which of the search's hits is the current one, marked apart and scrolled into view. */
  readonly currentHit?: number;
  /** Opens the day of a log date clicked in the locked notebook. */
  readonly onOpenDay?: (date: string) => void;
}

/**
 * One keyword's notebook: a text surface, read-only until editing is activated, over a layer
 * that marks the search hits. Hidden dates, marks and the tab width change only what is shown;
 * the notebook text itself changes only through typing while unlocked.
 */
export function NotebookView(props: NotebookViewProps) {
  const { slug, value, query, unlocked, onChange, onActivate, selection, currentHit = 0 } = props;
  const stripping = props.hideLogDates && !unlocked;
  const shown = useMemo(() => (stripping ? stripLogDates(value) : value), [value, stripping]);
  const search = useMemo(() => searchNotebook(shown, query), [shown, query]);
  const hits = search.kind === 'hits' ? search.hits : null;

  const faceRef = useRef<HTMLTextAreaElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const [tabWidth, setTabWidth] = useState<number | null>(null);

  // The tab is as wide as a log date prefix, so continuation lines start under their entry's
  // text; measured again once the fonts have loaded, since the fallback face is narrower.
  const tab = tabText(value, stripping);
  const measureTab = useEffectEvent(() => {
    const face = faceRef.current;
    if (face !== null) setTabWidth(Math.max(1, measureTextWidth(face, tab)));
  });
  // The text size changes the tab's width too.
  const preferences = usePreferences();
  const spelling = unlocked && checksSpelling(preferences, shown);
  // The host's spell checker is on only while the shown notebook wants it.
  useEffect(() => setSpellChecking(spelling), [spelling]);
  const { textSize } = preferences;
  useLayoutEffect(() => measureTab(), [tab, textSize]);
  useEffect(() => {
    let live = true;
    void document.fonts?.ready.then(() => {
      if (live) measureTab();
    });
    return () => {
      live = false;
    };
  }, []);

  // The layer follows the surface's scrolling, and takes it over before a new set of marks shows.
  const alignLayer = () => {
    const face = faceRef.current;
    const layer = layerRef.current;
    if (face === null || layer === null) return;
    layer.scrollTop = face.scrollTop;
    layer.scrollLeft = face.scrollLeft;
  };
  useLayoutEffect(alignLayer, [hits, search, shown]);

  useEffect(() => {
    const face = faceRef.current;
    if (face !== null && selection !== undefined) revealRange(face, selection);
  }, [selection]);

  // The current hit is brought into view whenever it moves or the hits change.
  const current = hits === null ? null : (hits[Math.min(currentHit, hits.length - 1)] ?? null);
  useLayoutEffect(() => {
    const face = faceRef.current;
    if (face === null || current === null) return;
    scrollOffsetIntoView(face, current.start);
    alignLayer();
    // Only moving to another hit or searching for something else scrolls: typing in an unlocked
    // notebook makes new hits on every key and must leave the view where it is.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentHit, query]);

  // A click on a log date of the locked notebook opens that day; the caret's place says where
  // the click landed.
  const onClick = () => {
    onActivate();
    const face = faceRef.current;
    if (face === null || unlocked || props.onOpenDay === undefined) return;
    if (face.selectionStart !== face.selectionEnd) return;
    const date = logDateAt(shown, face.selectionStart);
    if (date !== null) props.onOpenDay(date);
  };

  const onText = (event: ChangeEvent<HTMLTextAreaElement>) => {
    if (!stripping) onChange(event.target.value);
  };

  const tabSize = tabWidth === null ? undefined : `${tabWidth}px`;
  const faceClass = hits !== null ? 'notebook-face notebook-face-over' : 'notebook-face';

  return (
    <div className={hits !== null ? 'notebook-search' : 'notebook-search plain'}>
      {search.kind === 'empty' && (
        <p className="notebook-empty" role="status">
          No matches for “{search.query}”.
        </p>
      )}
      {hits !== null && (
        <div className="notebook-layer" aria-hidden="true" ref={layerRef}>
          <pre className="notebook-hits" style={{ tabSize }}>
            {hitRuns(shown, hits).map((run, index) =>
              run.hit ? (
                <mark
                  key={index}
                  className={
                    current !== null && run.start === current.start
                      ? 'search-hit current'
                      : 'search-hit'
                  }
                >
                  {run.text}
                </mark>
              ) : (
                run.text
              ),
            )}
            {'\n'}
          </pre>
        </div>
      )}
      <textarea
        ref={faceRef}
        className={faceClass}
        style={{ tabSize }}
        value={shown}
        readOnly={!unlocked}
        hidden={search.kind === 'empty'}
        spellCheck={spelling}
        autoCorrect="off"
        autoCapitalize="off"
        aria-label={unlocked ? `Notebook ${slug}` : `Notebook ${slug} (read only)`}
        onChange={onText}
        onClick={onClick}
        onScroll={alignLayer}
      />
    </div>
  );
}
