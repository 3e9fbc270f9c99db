/**
 * The last name of a path, for showing which folder or file is meant: trailing slashes and
 * backslashes dropped, then the last piece between separators. A path with no such piece (only
 * separators) is shown whole.
 */
export function baseName(path: string): string {
  const pieces = path.replace(/[\\/]+$/, '').split(/[\\/]/);
  const last = pieces[pieces.length - 1] ?? '';
  return last === '' ? path : last;
}
