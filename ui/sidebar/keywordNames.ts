import { isReservedSlug, isValidSlug, normalizeSlug } from '../../model/state';

/** Whether a normalised name can name a new keyword: valid, not a device name. */
function isUsableName(name: string): boolean {
  return isValidSlug(name) && !isReservedSlug(name);
}

/**
 * The keyword the add form would register for the text typed into it, or null when adding is not
 * possible: the text normalised, valid, not reserved and not registered yet.
 */
export function addableName(text: string, keywords: readonly string[]): string | null {
  const name = normalizeSlug(text);
  return isUsableName(name) && !keywords.includes(name) ? name : null;
}

/**
 * The name the rename form would give the keyword in renaming, or null when renaming is not
 * possible: the text normalised, valid, not reserved, and either the keyword's own name or a
 * name not registered yet.
 */
export function renamableName(
  renaming: string | null,
  text: string,
  keywords: readonly string[],
): string | null {
  if (renaming === null) return null;
  const name = normalizeSlug(text);
  if (!isUsableName(name)) return null;
  return name === renaming || !keywords.includes(name) ? name : null;
}
