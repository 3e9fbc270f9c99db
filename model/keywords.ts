import { findClips, makeFiledKey, scanClipTokens, type FiledKey } from './clips';
import {
  isReservedSlug,
  isValidSlug,
  normalizeSlug,
  type JournalState,
  type TextMap,
} from './state';
import {
  memberEntries,
  memberText,
  textMapFromEntries,
  withMember,
  withoutMember,
} from './textMap';

/**
 * The journal with a new keyword registered at the end of the list. The name is normalised
 * first; the same journal when it is no valid slug, a reserved device name or already a keyword.
 * No notebook is created: that comes with the keyword's first filed clip.
 */
export function addKeyword(state: JournalState, name: string): JournalState {
  const slug = normalizeSlug(name);
  if (!isValidSlug(slug) || isReservedSlug(slug) || state.keywords.includes(slug)) return state;
  return { ...state, keywords: [...state.keywords, slug] };
}

/**
 * The blanks a continuation line of a clip starts with, given the clip's first line up to its
 * content (indentation, slash and keyword, and the blanks after them): how the editor lines a
 * new line up under the content.
 */
export type ContinuationAlignment = (prefixText: string) => string;

/** One space per character of the prefix: the alignment without a way to measure the font. */
export const CHARACTER_ALIGNMENT: ContinuationAlignment = (prefixText) =>
  ' '.repeat(Math.max(1, prefixText.length));

/**
 * The journal with a keyword renamed throughout: in the keyword list (in its place), as the
 * notebook's name, in every clip token of every day and in every filed key, so that its filed
 * clips stay filed under the new name; lines lined up under a renamed clip's content stay lined
 * up (`alignment`). The same journal when the rename is refused: the old name is no keyword, the
 * names are the same slug, or the new name is invalid, reserved or a keyword.
 */
export function renameKeyword(
  state: JournalState,
  oldName: string,
  newName: string,
  alignment: ContinuationAlignment = CHARACTER_ALIGNMENT,
): JournalState {
  const from = normalizeSlug(oldName);
  const to = normalizeSlug(newName);
  if (!state.keywords.includes(from) || from === to) return state;
  if (!isValidSlug(to) || isReservedSlug(to) || state.keywords.includes(to)) return state;
  return {
    version: state.version,
    journals: renameDayTokens(state.journals, from, to, alignment),
    keywords: state.keywords.map((keyword) => (keyword === from ? to : keyword)),
    notebooks: moveNotebook(state.notebooks, from, to),
    filed: renameFiledKeys(state.filed, from, to),
  };
}

function renameDayTokens(
  journals: TextMap,
  from: string,
  to: string,
  alignment: ContinuationAlignment,
): TextMap {
  let changed = false;
  const entries = memberEntries(journals).map(([dateKey, text]): [string, string] => {
    const renamed = renameTokens(text, from, to, alignment);
    if (renamed !== text) changed = true;
    return [dateKey, renamed];
  });
  return changed ? textMapFromEntries(entries) : journals;
}

/**
 * The notebooks with the notebook of the old slug moved to the new slug. When a notebook of the
 * new slug already has text, the moved text is added after it on a line of its own; an empty
 * moved text leaves it as it is. The same notebooks when there is no notebook of the old slug.
 */
export function moveNotebook(notebooks: TextMap, oldSlug: string, newSlug: string): TextMap {
  const moved = memberText(notebooks, oldSlug);
  if (moved === undefined) return notebooks;
  if (oldSlug === newSlug) return notebooks;
  const rest = withoutMember(notebooks, oldSlug);
  const existing = memberText(rest, newSlug);
  if (existing === undefined || existing === '') return withMember(rest, newSlug, moved);
  if (moved === '') return rest;
  const joined = existing.endsWith('\n') ? existing + moved : existing + '\n' + moved;
  return withMember(rest, newSlug, joined);
}

/**
 * The text with every clip token of the old name rewritten to the new name, whatever letter case
 * it was written in. Only real tokens change: the indentation before them and everything after
 * them stay, except that a continuation line lined up under the content of a renamed clip (its
 * blanks are the old first line's `alignment`) is lined up again under the renamed first line.
 * The same text when the names are the same slug, either is invalid, or no token of the old name
 * occurs.
 */
export function renameTokens(
  text: string,
  oldName: string,
  newName: string,
  alignment: ContinuationAlignment = CHARACTER_ALIGNMENT,
): string {
  const from = normalizeSlug(oldName);
  const to = normalizeSlug(newName);
  if (from === to || !isValidSlug(from) || !isValidSlug(to)) return text;
  const tokens = scanClipTokens(text).filter((token) => token.slug === from);
  if (tokens.length === 0) return text;
  let renamed = '';
  let copied = 0;
  // The blanks of lines lined up under each renamed clip, by the token's place in the new text.
  const linedUp = new Map<number, string>();
  for (const token of tokens) {
    const lineStart = text.lastIndexOf('\n', token.tokenStart - 1) + 1;
    let contentStart = token.tokenEnd;
    while (text[contentStart] === ' ' || text[contentStart] === '\t') contentStart++;
    renamed += text.slice(copied, token.tokenStart);
    linedUp.set(renamed.length, alignment(text.slice(lineStart, contentStart)));
    renamed += '/' + to;
    copied = token.tokenEnd;
  }
  renamed += text.slice(copied);
  return realignContinuations(renamed, to, linedUp, alignment);
}

/**
 * The text with the continuation lines of the clips of a slug that begin with their clip's old
 * alignment blanks (and then a character that is not blank) given the alignment of the clip's
 * first line as it now reads; lines indented otherwise are the writer's own and stay.
 */
function realignContinuations(
  text: string,
  slug: string,
  oldBlanks: ReadonlyMap<number, string>,
  alignment: ContinuationAlignment,
): string {
  let result = '';
  let copied = 0;
  for (const clip of findClips(text, [slug])) {
    const old = oldBlanks.get(clip.tokenStart);
    if (old === undefined) continue;
    const lineStart = text.lastIndexOf('\n', clip.tokenStart - 1) + 1;
    const blanks = alignment(text.slice(lineStart, clip.contentStart));
    if (blanks === old) continue;
    for (let at = text.indexOf('\n', clip.contentStart); at !== -1 && at < clip.contentEnd;) {
      const line = at + 1;
      const next = text[line + old.length];
      if (text.startsWith(old, line) && next !== ' ' && next !== '\t') {
        result += text.slice(copied, line) + blanks;
        copied = line + old.length;
      }
      at = text.indexOf('\n', line);
    }
  }
  return copied === 0 ? text : result + text.slice(copied);
}

/**
 * The filed list with the slug line of every key that names the old slug rewritten to the new
 * slug; the date and clip text of each key stay, and keys with fewer than three lines are left
 * alone. The same list when no key changes.
 */
export function renameFiledKeys(
  filed: readonly FiledKey[],
  oldSlug: string,
  newSlug: string,
): readonly FiledKey[] {
  if (oldSlug === newSlug) return filed;
  let changed = false;
  const renamed = filed.map((key) => {
    const dateEnd = key.indexOf('\n');
    if (dateEnd === -1) return key;
    const slugEnd = key.indexOf('\n', dateEnd + 1);
    if (slugEnd === -1 || key.slice(dateEnd + 1, slugEnd) !== oldSlug) return key;
    changed = true;
    return makeFiledKey(key.slice(0, dateEnd), newSlug, key.slice(slugEnd + 1));
  });
  return changed ? renamed : filed;
}

/**
 * The journal without the keyword in its list. Nothing else changes: its clips read as plain
 * text in their days from now on, its notebook stays, and its filed keys stay, so that adding
 * the keyword again finds its clips filed and files none of them a second time. The same
 * journal when the name is no keyword.
 */
export function removeKeyword(state: JournalState, name: string): JournalState {
  const slug = normalizeSlug(name);
  if (!state.keywords.includes(slug)) return state;
  return { ...state, keywords: state.keywords.filter((keyword) => keyword !== slug) };
}

/**
 * The journal without the notebook of the slug. The keyword, if there is one, stays, and so do
 * the filed keys: the clips already filed are not filed again into a new notebook. The same
 * journal when there is no such notebook.
 */
export function deleteNotebook(state: JournalState, slug: string): JournalState {
  const notebooks = withoutMember(state.notebooks, normalizeSlug(slug));
  return notebooks === state.notebooks ? state : { ...state, notebooks };
}
