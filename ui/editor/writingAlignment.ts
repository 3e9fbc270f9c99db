import type { ContinuationAlignment } from '../../model/keywords';
import { alignmentSpaces } from './alignment';
import { measureTextWidth } from './measure';

/**
 * The alignment of continuation lines as the day's editor makes them, measured in the writing
 * surface's font as the document styles it now, also while no day is shown. A hidden surface is
 * made for the measuring; widths already measured are kept while the alignment is in use.
 */
export function writingAlignment(doc: Document): ContinuationAlignment {
  const surface = doc.createElement('textarea');
  surface.className = 'editor-face';
  surface.setAttribute('aria-hidden', 'true');
  surface.tabIndex = -1;
  Object.assign(surface.style, {
    position: 'absolute',
    left: '-9999px',
    top: '0',
    visibility: 'hidden',
  });
  const widths = new Map<string, number>();
  const measure = (text: string): number => {
    let width = widths.get(text);
    if (width === undefined) {
      if (!surface.isConnected) doc.body.appendChild(surface);
      width = measureTextWidth(surface, text);
      widths.set(text, width);
    }
    return width;
  };
  return (prefixText) => {
    try {
      return alignmentSpaces(prefixText, measure);
    } finally {
      surface.remove();
    }
  };
}
