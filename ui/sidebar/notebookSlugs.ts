import { memberNames, type TextMap } from '../../model/textMap';

/**
 * The slugs that have a notebook, in plain character code order, so "work-log" comes before
 * "worklog" (a hyphen sorts before every letter and digit).
 */
export function notebookSlugs(notebooks: TextMap): string[] {
  // The default order compares UTF-16 code units.
  return memberNames(notebooks).sort();
}
