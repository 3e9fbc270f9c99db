import { expect, type Locator, type Page } from '@playwright/test';
import { markText, parseMarked } from '../../ui/editor/testing/caretNotation';

/** The day the editor tests write on, which the page's clock takes for today. */
export const DAY = '2025-03-14';

/** What a test puts in the journal before the page loads. */
export interface DaySeed {
  readonly text?: string;
  readonly keywords?: readonly string[];
  readonly filed?: readonly string[];
}

/** The filed key of a clip of the test day. */
export function filedKey(slug: string, clipText: string): string {
  return `${DAY}\n${slug}\n${clipText}`;
}

/**
 * Opens the page on the test day with the journal in local storage, and waits until the editor
 * shows the day with its fonts loaded. Returns the writing surface.
 */
export async function openDay(page: Page, seed: DaySeed = {}): Promise<Locator> {
  await page.clock.setFixedTime(new Date(2025, 2, 14, 10, 0, 0));
  const state = JSON.stringify({
    version: 2,
    journals: seed.text ? { [DAY]: seed.text } : {},
    keywords: seed.keywords ?? ['idea', 'work-log'],
    notebooks: {},
    filed: seed.filed ?? [],
  });
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem('seeded') !== null) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.clear();
    localStorage.setItem('dovrel.v2', stored);
  }, state);
  await page.goto('/');
  const face = page.locator('.editor-face');
  await expect(face).toBeFocused();
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  return face;
}

/** Waits for the next two display frames, after which caret placement and drawing are done. */
export async function frames(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
  );
}

/** Selects from start to end in the surface (a caret when end is left out), as the user would. */
export async function select(page: Page, start: number, end = start): Promise<void> {
  await page.evaluate(
    ([from, to]) => {
      const face = document.querySelector<HTMLTextAreaElement>('.editor-face')!;
      face.focus();
      face.setSelectionRange(from, to);
    },
    [start, end] as const,
  );
  await frames(page);
}

/** The surface's text with its selection marked (see `caretNotation`). */
export async function marked(page: Page): Promise<string> {
  await frames(page);
  const [value, start, end] = await page.evaluate(() => {
    const face = document.querySelector<HTMLTextAreaElement>('.editor-face')!;
    return [face.value, face.selectionStart, face.selectionEnd] as const;
  });
  return markText(value, start, end);
}

/** Opens the day with a marked text (see `caretNotation`) and puts its selection. */
export async function openAt(page: Page, markedText: string, seed: DaySeed = {}): Promise<Locator> {
  const { text, start, end } = parseMarked(markedText);
  const face = await openDay(page, { ...seed, text });
  await select(page, start, end);
  return face;
}

/** The text the highlight layer draws, without the extra final line feed and the note. */
export async function layerText(page: Page): Promise<string> {
  return page.evaluate(() => {
    const block = document.querySelector('.highlight')!.cloneNode(true) as HTMLElement;
    block.querySelectorAll('.clip-editing-note').forEach((note) => note.remove());
    return (block.textContent ?? '').slice(0, -1);
  });
}

/** The viewport rectangle of the character at an index, as the highlight layer draws it. */
export async function charBox(page: Page, index: number): Promise<DOMRect> {
  return page.evaluate((at) => {
    const walker = document.createTreeWalker(
      document.querySelector('.highlight')!,
      NodeFilter.SHOW_TEXT,
    );
    let seen = 0;
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (node.parentElement?.closest('.clip-editing-note')) continue;
      const length = node.textContent?.length ?? 0;
      if (at < seen + length) {
        const range = document.createRange();
        range.setStart(node, at - seen);
        range.setEnd(node, at - seen + 1);
        return range.getBoundingClientRect().toJSON() as DOMRect;
      }
      seen += length;
    }
    throw new Error(`no character at ${at}`);
  }, index);
}

/** The layer's styled runs as "class:text", in drawing order. */
export async function styledRuns(page: Page): Promise<string[]> {
  return page
    .locator('.highlight span[class]:not(.layer-block):not(.clip-editing-note)')
    .evaluateAll((spans) => spans.map((span) => `${span.className}:${span.textContent}`));
}

/** The refusal tooltip as it was while it showed. */
export interface TipSeen {
  readonly text: string;
  readonly role: string | null;
  readonly x: number;
  readonly y: number;
}

/**
 * Starts recording the refusal tooltip ("double click to edit.") each time it shows or changes:
 * its text, role and place. It stays only for a moment; on a busy machine that moment may pass
 * before the test looks, and the record still holds what it showed.
 */
export async function recordTips(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: TipSeen[] = [];
    (window as unknown as { __tipsSeen: TipSeen[] }).__tipsSeen = seen;
    new MutationObserver(() => {
      const tip = document.querySelector('.clip-tip');
      if (tip === null) return;
      const box = tip.getBoundingClientRect();
      seen.push({ text: tip.textContent, role: tip.getAttribute('role'), x: box.x, y: box.y });
    }).observe(document.body, { childList: true, subtree: true, attributes: true });
  });
}

/** Every showing of the tooltip recorded since `recordTips`. */
export function tipsSeen(page: Page): Promise<TipSeen[]> {
  return page.evaluate(() => (window as unknown as { __tipsSeen: TipSeen[] }).__tipsSeen);
}
