/**
 * The size of a text as a writer counts it: its words and its characters.
 */

/** How many words and characters a text holds. */
export interface TextCount {
  readonly words: number;
  readonly characters: number;
}

// A word: letters, digits and marks, with inner apostrophes or hyphens ("don't", "well-kept").
const WORD = /[\p{L}\p{N}\p{M}]+(?:['’-][\p{L}\p{N}\p{M}]+)*/gu;

/**
 * The words of a text and its characters: every code point but the line breaks, so an emoji or
 * an accented letter counts once, and an empty line counts nothing.
 */
export function countText(text: string): TextCount {
  const words = text.match(WORD)?.length ?? 0;
  let characters = 0;
  for (const char of text) if (char !== '\n') characters += 1;
  return { words, characters };
}

/** The count as the page's foot says it: "1 word", "250 words", "1 character", "1,200 characters". */
export function countLabels(count: TextCount): {
  readonly words: string;
  readonly characters: string;
} {
  const say = (n: number, one: string, many: string) =>
    `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;
  return {
    words: say(count.words, 'word', 'words'),
    characters: say(count.characters, 'character', 'characters'),
  };
}
