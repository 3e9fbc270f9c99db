/**
 * A text map: the plain string-to-string object that holds days by date key and notebooks by
 * slug. Its member names come from files and users, so a name such as `__proto__` or
 * `constructor` must behave like any other: members are read with `Object.hasOwn` and written
 * as own data properties, never through assignment, which could reach the prototype.
 */
export type TextMap = Readonly<Record<string, string>>;

/** Whether the map has an own member of that name. */
export function hasMember(map: TextMap, name: string): boolean {
  return Object.hasOwn(map, name);
}

/** The text of the member of that name, or undefined when the map has no such own member. */
export function memberText(map: TextMap, name: string): string | undefined {
  return Object.hasOwn(map, name) ? map[name] : undefined;
}

/**
 * The map with the member of that name set to the text. The map itself when it already holds
 * exactly that text, so an edit that changes nothing keeps the value's identity.
 */
export function withMember(map: TextMap, name: string, text: string): TextMap {
  if (Object.hasOwn(map, name) && map[name] === text) return map;
  const next: Record<string, string> = { ...map };
  Object.defineProperty(next, name, {
    value: text,
    writable: true,
    enumerable: true,
    configurable: true,
  });
  return next;
}

/** The map without the member of that name; the map itself when it has no such member. */
export function withoutMember(map: TextMap, name: string): TextMap {
  if (!Object.hasOwn(map, name)) return map;
  const next: Record<string, string> = { ...map };
  // Own data property of a fresh object: deleting it cannot touch the prototype.
  delete next[name];
  return next;
}

/** A map built from name and text pairs; a later pair wins over an earlier one of the same name. */
export function textMapFromEntries(entries: Iterable<readonly [string, string]>): TextMap {
  return Object.fromEntries(entries);
}
