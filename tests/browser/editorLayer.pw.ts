import { expect, test, type Page } from '@playwright/test';
import { filedKey, openDay, select } from './editorSupport';

/** A day with what wraps and aligns differently if the two layers differ in any metric. */
const TEXT = [
  'A long line of plain writing that runs well past the width of the page column, so that it wraps once or even twice, with some longer words like extraordinarily and incomprehensibilities.',
  '/idea a clip whose content also wraps: it goes on and on past the edge of the column, to be sure',
  '  an indented continuation line',
  'a\ttab\tand\t\ttwo',
  'averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongwordwithoutanybreakatall',
  '/work-log filed',
  '',
  'ends with an empty line',
  '',
].join('\n');

/**
 * How many pixels of the editor differ clearly between the text drawn by the layer alone and by
 * the surface alone, both in plain ink, with the caret hidden. Glyphs that the layer draws from
 * separate runs may sit a sixty-fourth of a pixel apart from the surface's and shade their edges
 * a little differently; a glyph half a pixel or more out of place changes its edges by far more.
 */
async function differingPixels(page: Page): Promise<number> {
  await page.addStyleTag({
    content: `.highlight span { background: none !important; color: inherit !important;
                box-shadow: none !important; }
              .clip-editing-note { display: none; }
              .editor-face { caret-color: transparent !important; }
              .editor-face::selection { background: none; }`,
  });
  const editor = page.locator('.editor');
  const layerOnly = await editor.screenshot();
  await page.addStyleTag({
    content: `.editor-face { color: var(--ink) !important; }
              .editor-layer { visibility: hidden; }`,
  });
  const surfaceOnly = await editor.screenshot();
  return page.evaluate(
    async ([a, b]) => {
      const load = async (data: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const [x, y] = await Promise.all([load(a), load(b)]);
      if (x.length !== y.length) return Number.POSITIVE_INFINITY;
      const clearly = (i: number) => Math.abs(x[i]! - y[i]!) > 100;
      let count = 0;
      for (let i = 0; i < x.length; i += 4) {
        if (clearly(i) || clearly(i + 1) || clearly(i + 2)) count++;
      }
      return count;
    },
    [layerOnly.toString('base64'), surfaceOnly.toString('base64')] as const,
  );
}

for (const [name, width, size] of [
  ['a wide window', 1100, '21px'],
  ['a narrow window', 800, '19px'],
] as const) {
  test.describe(`in ${name}`, () => {
    test.use({ viewport: { width, height: 760 } });

    test('every glyph of the layer lies under the surface glyph, and both end alike', async ({
      page,
    }) => {
      const face = await openDay(page, { text: TEXT, filed: [filedKey('work-log', 'filed')] });
      await expect(face).toHaveCSS('font-size', size);
      await expect(page.locator('.highlight')).toHaveCSS('font-size', size);
      const heights = await page.evaluate(() => {
        const surface = document.querySelector('.editor-face')!;
        const layer = document.querySelector('.editor-layer')!;
        return [surface.scrollHeight, layer.scrollHeight];
      });
      expect(heights[1]).toBe(heights[0]);
      expect(await differingPixels(page)).toBe(0);
    });
  });
}

test('the layer follows the surface when it scrolls, also to a final empty line', async ({
  page,
}) => {
  await page.setViewportSize({ width: 1100, height: 400 });
  const long = Array.from({ length: 60 }, (_, i) => `line ${i}`).join('\n') + '\n';
  await openDay(page, { text: long });
  await select(page, long.length);
  await page.keyboard.type('x');
  // The layer takes the surface's scroll in the scroll event, which comes with the next frame.
  await expect
    .poll(() =>
      page.evaluate(() => {
        const surface = document.querySelector('.editor-face')!;
        const layer = document.querySelector('.editor-layer')!;
        return {
          scrolled: surface.scrollTop > 0,
          scrollTop: layer.scrollTop - surface.scrollTop,
          scrollHeight: layer.scrollHeight - surface.scrollHeight,
        };
      }),
    )
    .toEqual({ scrolled: true, scrollTop: 0, scrollHeight: 0 });
  await page.locator('.editor-face').evaluate((surface) => surface.scrollTo({ top: 100 }));
  await expect
    .poll(() => page.locator('.editor-layer').evaluate((layer) => layer.scrollTop))
    .toBe(100);
});

test('the "(in Editing)" note shifts no glyph of the text', async ({ page }) => {
  const text = '/idea a clip being edited\nthe line after it\n';
  await openDay(page, { text, filed: [filedKey('idea', 'a clip being edited')] });
  const point = await page.evaluate(() => {
    const run = document.querySelector('.highlight .clip')!.getBoundingClientRect();
    return { x: run.left + 20, y: run.top + run.height / 2 };
  });
  await page.mouse.dblclick(point.x, point.y);
  await expect(page.locator('.clip-editing-note')).toBeVisible();
  expect(await differingPixels(page)).toBe(0);
});
