/** A caret's place on screen: viewport pixels of its top and left, and its height. */
export interface CaretBox {
  readonly top: number;
  readonly left: number;
  readonly height: number;
}

/** The font properties a text's width depends on. */
const WIDTH_PROPERTIES = [
  'font',
  'font-family',
  'font-size',
  'font-weight',
  'font-style',
  'letter-spacing',
  'word-spacing',
  'font-kerning',
  'font-variant-ligatures',
  // A tab is as wide as the surface draws it, not the default eight spaces.
  'tab-size',
] as const;

/** The properties that decide where a character of the surface is laid out. */
const MIRROR_PROPERTIES = [
  'box-sizing',
  'width',
  'border-top-width',
  'border-right-width',
  'border-bottom-width',
  'border-left-width',
  'padding-top',
  'padding-right',
  'padding-bottom',
  'padding-left',
  'font-style',
  'font-variant',
  'font-weight',
  'font-stretch',
  'font-size',
  'line-height',
  'font-family',
  'text-align',
  'text-transform',
  'text-indent',
  'text-decoration',
  'letter-spacing',
  'word-spacing',
  'tab-size',
  'white-space',
  'word-wrap',
  'font-kerning',
  'font-variant-ligatures',
] as const;

function copyStyle(from: CSSStyleDeclaration, to: CSSStyleDeclaration, names: readonly string[]) {
  for (const name of names) to.setProperty(name, from.getPropertyValue(name));
}

function hideOffScreen(element: HTMLElement): void {
  element.setAttribute('aria-hidden', 'true');
  const style = element.style;
  style.position = 'absolute';
  style.top = '0';
  style.left = '-9999px';
  style.visibility = 'hidden';
  style.overflow = 'hidden';
  style.height = 'auto';
}

/**
 * The rendered width, in whole pixels, of a text set in the surface's font, as it would appear on
 * one unwrapped line of the surface.
 */
export function measureTextWidth(surface: HTMLElement, text: string): number {
  const doc = surface.ownerDocument;
  const box = doc.createElement('div');
  hideOffScreen(box);
  copyStyle(getComputedStyle(surface), box.style, WIDTH_PROPERTIES);
  box.style.width = 'auto';
  box.style.whiteSpace = 'pre';
  const span = doc.createElement('span');
  span.textContent = text === '' ? '\u200b' : text;
  box.appendChild(span);
  doc.body.appendChild(box);
  const width = Math.round(span.getBoundingClientRect().width);
  box.remove();
  return width;
}

/**
 * Where the caret stands, on screen, before the character at the index of the surface's text (or
 * after the last one): found by laying the text out again in a hidden copy of the surface.
 */
export function measureCaret(surface: HTMLTextAreaElement, index: number): CaretBox {
  const doc = surface.ownerDocument;
  const computed = getComputedStyle(surface);
  const mirror = doc.createElement('div');
  copyStyle(computed, mirror.style, MIRROR_PROPERTIES);
  hideOffScreen(mirror);
  mirror.style.width = `${surface.clientWidth}px`;
  mirror.style.whiteSpace = 'pre-wrap';
  mirror.style.overflowWrap = 'break-word';
  const value = surface.value;
  mirror.textContent = value.slice(0, index);
  const span = doc.createElement('span');
  span.textContent = index < value.length ? value.charAt(index) : '\u200b';
  mirror.appendChild(span);
  doc.body.appendChild(mirror);
  const top = span.offsetTop - surface.scrollTop;
  const left = span.offsetLeft - surface.scrollLeft;
  const height = span.offsetHeight;
  mirror.remove();
  const rect = surface.getBoundingClientRect();
  const lineHeight = parseFloat(computed.lineHeight);
  return {
    top: rect.top + top,
    left: rect.left + left,
    height: height !== 0 ? height : Number.isNaN(lineHeight) ? 24 : lineHeight,
  };
}

/** Where the keyword menu goes, in viewport pixels, and how tall it may be when it must scroll. */
export interface MenuPlacement {
  readonly top: number;
  readonly left: number;
  /** The most height the menu may take, or null when it shows whole. */
  readonly maxHeight: number | null;
}

/** The gap between the slash's line and the menu. */
const MENU_GAP = 6;
/** The room the menu keeps from the viewport's top and bottom edges. */
const MENU_MARGIN = 8;
/** The menu's height assumed before it has been drawn. */
const MENU_HEIGHT_GUESS = 240;

/**
 * Where the keyword menu goes for a caret box at the slash: just under the slash's line when the
 * menu fits there, else just above that line; when it fits on neither side, on the side with more
 * room, held to that room so it scrolls. It never covers the slash's line. Horizontally it stays
 * inside the viewport (at most 320 px from its right, at least 12 px from its left).
 */
export function menuPlacement(
  caret: CaretBox,
  viewportWidth: number,
  viewportHeight: number,
  menuHeight: number | null = null,
): MenuPlacement {
  const height = menuHeight !== null && menuHeight > 0 ? menuHeight : MENU_HEIGHT_GUESS;
  const left = Math.min(Math.max(12, caret.left), viewportWidth - 320);
  const below = caret.top + caret.height + MENU_GAP;
  const roomBelow = viewportHeight - MENU_MARGIN - below;
  const roomAbove = caret.top - MENU_GAP - MENU_MARGIN;
  if (height <= roomBelow) return { top: below, left, maxHeight: null };
  if (height <= roomAbove) return { top: caret.top - MENU_GAP - height, left, maxHeight: null };
  if (roomBelow >= roomAbove) return { top: below, left, maxHeight: Math.max(0, roomBelow) };
  const room = Math.max(0, roomAbove);
  return { top: caret.top - MENU_GAP - room, left, maxHeight: room };
}

/**
 * Where the highlight layer draws the character at an index of the text, on screen, or null when
 * the layer does not show it. The layer lies glyph for glyph under the surface, so this is where
 * the surface has that character too, found without laying the whole text out again.
 */
export function layerCharBox(
  highlight: Element | null,
  blockStarts: readonly number[],
  index: number,
): CaretBox | null {
  if (highlight === null) return null;
  let low = 0;
  let high = blockStarts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >>> 1;
    if (blockStarts[mid]! <= index) low = mid;
    else high = mid - 1;
  }
  const block = highlight.children[low];
  if (block === undefined) return null;
  const walker = block.ownerDocument.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  let offset = index - (blockStarts[low] ?? 0);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    if (node.parentElement?.closest('.clip-editing-note')) continue;
    const length = node.textContent?.length ?? 0;
    if (offset < length) {
      const range = block.ownerDocument.createRange();
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      const rect = range.getBoundingClientRect();
      return rect.height > 0 ? { top: rect.top, left: rect.left, height: rect.height } : null;
    }
    offset -= length;
  }
  return null;
}
