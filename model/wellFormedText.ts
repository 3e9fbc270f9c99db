// A string can hold half of a surrogate pair (a split emoji, a script that edits the text), but
// files are UTF-8, which cannot hold one: the host would refuse every write that carries it.

interface MaybeWellFormed {
  isWellFormed?: () => boolean;
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * The text with every lone surrogate replaced by the replacement character U+FFFD. Each one is
 * one UTF-16 code unit, like what it replaces, so every position in the text stays where it was.
 */
export function wellFormedText(text: string): string {
  const isWellFormed = (text as MaybeWellFormed).isWellFormed;
  if (isWellFormed !== undefined && isWellFormed.call(text)) return text;
  return text.replace(LONE_SURROGATE, '\uFFFD');
}
