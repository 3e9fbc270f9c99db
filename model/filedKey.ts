/**
 * Filed keys: the record that one clip of a day was filed, as the sidecar stores it.
 */

/**
 * The record of one filed clip occurrence: the date key, the slug and the clip text on three
 * lines. The clip text may hold line feeds of its own.
 */
export type FiledKey = string & { readonly [filedKeyBrand]: true };

declare const filedKeyBrand: unique symbol;

/** The key that records one filed clip: date key, slug and clip text on three lines. */
export function makeFiledKey(dateKey: string, slug: string, clipText: string): FiledKey {
  return `${dateKey}\n${slug}\n${clipText}` as FiledKey;
}
