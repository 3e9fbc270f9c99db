/**
 * The last folder name of a path, for showing where the journal lives: trailing slashes and
 * backslashes dropped, then the last piece between separators. A path with no such piece (only
 * separators) is shown whole.
 */
export function folderBaseName(path: string): string {
  const pieces = path.replace(/[\\/]+$/, '').split(/[\\/]/);
  const last = pieces[pieces.length - 1] ?? '';
  return last === '' ? path : last;
}
