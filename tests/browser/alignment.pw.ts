import { expect, test, type Page } from '@playwright/test';
import { PREFERENCES_STORAGE_KEY } from '../../store/preferences';
import { TODAY, openJournal, railEntry } from './shellSupport';

/**
 * A writing surface is a transparent text area over a layer that draws the same text. If any
 * character of the two lands elsewhere, the caret and selection drift from the text the user
 * sees. Each case checks two things at 21 px and at 19 px, and at the smallest, a middle and the
 * largest text size the reader may choose:
 * - the layer's marks and runs move no character: every character's box is the same with the
 *   layer's elements in place and with the layer reduced to its plain text;
 * - the plain layer and the surface draw the same picture, pixel for pixel, at the top and
 *   scrolled to the end (a long wrapped line, tabs and a trailing empty line included).
 * Pictures are compared on the plain layer because the engine rasterises a glyph next to an
 * element boundary a fraction of a pixel differently, without moving it.
 */

const LONG =
  'a line long enough to wrap at both sizes of the writing face, since it goes on and on ' +
  'well past the width of the page column, with a lamp near its end';

const FILLER = Array.from({ length: 24 }, (_, i) => `line ${i + 1}\twith a tab`).join('\n');

interface Surface {
  readonly name: string;
  readonly face: string;
  readonly layer: string;
  /** The layer's block that holds the text. */
  readonly block: string;
  /** Opens the surface with local storage holding `storage` (the reader's choices). */
  readonly open: (page: Page, storage: Record<string, string>) => Promise<void>;
}

const SURFACES: Surface[] = [
  {
    name: 'notebook',
    face: '.notebook-face',
    layer: '.notebook-layer',
    block: '.notebook-hits',
    open: async (page, storage) => {
      const text = `2025-03-01 — first\n\tunder the tab lamp\n${LONG}\n${FILLER}\nlast lamp\n\n`;
      await openJournal(page, { notebooks: { idea: text } }, { storage });
      await page.getByRole('button', { name: /sidebar/ }).click();
      if (await railEntry(page, 'idea').isVisible()) await railEntry(page, 'idea').click();
      else {
        await page.getByRole('button', { name: 'Show sidebar' }).click();
        await railEntry(page, 'idea').click();
      }
      await page.getByRole('searchbox', { name: 'Search this notebook' }).fill('lamp');
      await expect(page.locator('.search-hit')).toHaveCount(3);
    },
  },
  {
    name: 'editor',
    face: '.editor-face',
    layer: '.editor-layer',
    block: '.highlight',
    open: async (page, storage) => {
      const text = `/idea a clip\n\tunder the tab\n${LONG}\n${FILLER}\nlast line\n\n`;
      await openJournal(page, { keywords: ['idea'], journals: { [TODAY]: text } }, { storage });
      await expect(page.locator('.highlight .token').first()).toBeVisible();
    },
  },
];

/** One character of the layer and its boxes (more than one where a line breaks inside it). */
interface CharacterBox {
  readonly char: string;
  readonly rects: readonly (readonly number[])[];
}

/** Every character's boxes in the layer's block, in text order. */
async function characterBoxes(page: Page, block: string): Promise<CharacterBox[]> {
  return page.evaluate((selector) => {
    const root = document.querySelector(selector)!;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const boxes: { char: string; rects: number[][] }[] = [];
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const text = node.textContent ?? '';
      for (let i = 0; i < text.length; i += 1) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const rects = [...range.getClientRects()].map((r) => [r.x, r.y, r.width, r.height]);
        boxes.push({ char: text.charAt(i), rects });
      }
    }
    return boxes;
  }, block);
}

/**
 * The characters whose boxes differ by more than a tenth of a pixel. Inline element edges are
 * placed on a 1/64 px grid, so boxes on either side of one may differ by that much.
 */
function movedCharacters(a: CharacterBox[], b: CharacterBox[]): string[] {
  const moved: string[] = [];
  a.forEach((box, index) => {
    const other = b[index];
    const same =
      other !== undefined &&
      other.char === box.char &&
      other.rects.length === box.rects.length &&
      box.rects.every((rect, r) =>
        rect.every((value, v) => Math.abs(value - (other.rects[r]?.[v] ?? NaN)) <= 0.1),
      );
    if (!same) moved.push(`${index} ${JSON.stringify(box)} ${JSON.stringify(other)}`);
  });
  return moved;
}

/** Reduces the layer's block to its plain text, as one text node. */
async function flattenLayer(page: Page, block: string) {
  await page.locator(block).evaluate((element) => {
    const text = element.textContent;
    element.textContent = text;
  });
}

/** Both pictures of the surface's box: drawn by the layer, then by the surface itself. */
async function bothPictures(page: Page, surface: Surface): Promise<[Buffer, Buffer]> {
  const box = page.locator(surface.face);
  const byLayer = await box.screenshot();
  const toggle = await page.addStyleTag({
    content: `${surface.layer} { visibility: hidden !important; }
      ${surface.face} { color: var(--ink) !important; }`,
  });
  const bySurface = await box.screenshot();
  await toggle.evaluate((node) => (node as Element).remove());
  return [byLayer, bySurface];
}

for (const surface of SURFACES) {
  for (const [width, height, size, textSize] of [
    [1100, 760, '21px', 100],
    [800, 700, '19px', 100],
    [1100, 760, '16.8px', 80],
    [1100, 760, '31.5px', 150],
    [800, 700, '38px', 200],
  ] as const) {
    test(`${surface.name} text lies exactly over its layer at ${size}`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await surface.open(page, {
        [PREFERENCES_STORAGE_KEY]: JSON.stringify({ textSize }),
      });
      await expect(page.locator(surface.face)).toHaveCSS('font-size', size);
      await page.addStyleTag({
        content: `${surface.face} { caret-color: transparent !important; }`,
      });
      await page.locator(surface.face).evaluate((face) => (face as HTMLTextAreaElement).blur());
      // A day opens at the end of its text; the first pictures are of its top.
      await page.locator(surface.face).evaluate((face) => {
        face.scrollTop = 0;
      });
      await expect
        .poll(() =>
          page.evaluate(({ layer }) => document.querySelector(layer)!.scrollTop, {
            layer: surface.layer,
          }),
        )
        .toBe(0);

      const marked = await characterBoxes(page, surface.block);
      await flattenLayer(page, surface.block);
      const plain = await characterBoxes(page, surface.block);
      expect(plain.length).toBeGreaterThan(600);
      expect(marked.length).toBe(plain.length);
      expect(movedCharacters(marked, plain)).toEqual([]);

      const [topLayer, topSurface] = await bothPictures(page, surface);
      expect(topSurface.equals(topLayer), 'top of the text').toBe(true);

      // The layer holds as many lines as the surface, the empty last one included.
      const heights = await page.evaluate(
        ({ face, layer }) => [
          document.querySelector(face)!.scrollHeight,
          document.querySelector(layer)!.scrollHeight,
        ],
        { face: surface.face, layer: surface.layer },
      );
      expect(heights[1]).toBe(heights[0]);

      await page.locator(surface.face).evaluate((face) => {
        face.scrollTop = face.scrollHeight;
      });
      await expect
        .poll(() =>
          page.evaluate(
            ({ face, layer }) =>
              document.querySelector(face)!.scrollTop === document.querySelector(layer)!.scrollTop,
            { face: surface.face, layer: surface.layer },
          ),
        )
        .toBe(true);
      const [endLayer, endSurface] = await bothPictures(page, surface);
      expect(endSurface.equals(endLayer), 'end of the text').toBe(true);
      // The pictures do show text: a blank page would pass trivially.
      expect(endSurface.equals(topSurface)).toBe(false);
    });
  }
}
