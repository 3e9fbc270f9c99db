/**
 * A text map: the string-to-string map that holds days by date key and notebooks by slug.
 *
 * To everything that reads it, a text map is a plain object: own enumerable string members on
 * the standard prototype, member order as a plain object keeps it, the same JSON form. Its
 * member names come from files and users, so a name such as `__proto__` or `constructor` must
 * behave like any other.
 *
 * Behind that face, a map written by the functions of this module is a shared base object plus
 * the few members changed since that base: typing writes one day many times a second into a map
 * of thousands of days, and setting a member must not copy all of them. The whole object is
 * built only when someone lists the members, once per map, by replaying the changes onto a copy
 * of the base with the same operations a plain object would have seen, so member order and the
 * JSON form are exactly those of a plain object. Maps are values: nothing changes them once made.
 */
export type TextMap = Readonly<Record<string, string>>;

/** One member changed since the base: its text (undefined when removed), and whether it moved. */
interface Change {
  readonly text: string | undefined;
  /** The member was added anew, so it stands after every member it did not already follow. */
  readonly appended: boolean;
}

// Above this many changed members a write folds them into a new base. Each write copies the
// changes, so they must stay few; folding costs one copy of the whole map.
const MAX_CHANGES = 32;

/** What a text map holds: a base object nobody changes, and the members changed since. */
class Members {
  private whole: Readonly<Record<string, string>> | undefined;

  constructor(
    readonly base: Readonly<Record<string, string>>,
    readonly changes: ReadonlyMap<string, Change>,
  ) {
    if (changes.size === 0) this.whole = base;
  }

  text(name: string): string | undefined {
    const change = this.changes.get(name);
    if (change) return change.text;
    return Object.hasOwn(this.base, name) ? this.base[name] : undefined;
  }

  /** Every member as one plain object, built once; it is never changed and never handed out to change. */
  record(): Readonly<Record<string, string>> {
    if (this.whole) return this.whole;
    const whole: Record<string, string> = { ...this.base };
    for (const [name, change] of this.changes) {
      // Own data properties of a fresh object: deleting one cannot touch the prototype.
      if (change.text === undefined || change.appended) delete whole[name];
      if (change.text !== undefined) defineMember(whole, name, change.text);
    }
    this.whole = whole;
    return whole;
  }
}

function defineMember(object: Record<string, string>, name: string, text: string): void {
  // Never assignment, which could reach the prototype (a member named `__proto__`).
  Object.defineProperty(object, name, {
    value: text,
    writable: true,
    enumerable: true,
    configurable: true,
  });
}

/**
 * The plain-object face of a map: reads answer from its members; writes are refused, as a map is
 * a value. The target stays an empty extensible object, so the face may report any members.
 */
class PlainFace implements ProxyHandler<object> {
  constructor(private readonly members: Members) {}

  get(target: object, name: string | symbol, receiver: unknown): unknown {
    if (typeof name === 'string') {
      const text = this.members.text(name);
      if (text !== undefined) return text;
    }
    return Reflect.get(target, name, receiver);
  }

  has(target: object, name: string | symbol): boolean {
    if (typeof name === 'string' && this.members.text(name) !== undefined) return true;
    return Reflect.has(target, name);
  }

  ownKeys(): string[] {
    return Object.keys(this.members.record());
  }

  getOwnPropertyDescriptor(_target: object, name: string | symbol): PropertyDescriptor | undefined {
    if (typeof name !== 'string') return undefined;
    const text = this.members.text(name);
    if (text === undefined) return undefined;
    return { value: text, writable: true, enumerable: true, configurable: true };
  }

  set(): boolean {
    return false;
  }

  defineProperty(): boolean {
    return false;
  }

  deleteProperty(): boolean {
    return false;
  }

  setPrototypeOf(): boolean {
    return false;
  }

  preventExtensions(): boolean {
    return false;
  }
}

const membersOfMap = new WeakMap<object, Members>();

function mapOf(members: Members): TextMap {
  const map = new Proxy({}, new PlainFace(members)) as TextMap;
  membersOfMap.set(map, members);
  return map;
}

// A map made elsewhere as a plain object: copied once, so that later changes to that object by
// its maker cannot reach the maps written from it.
const membersOfPlain = new WeakMap<object, Members>();

function membersOf(map: TextMap): Members {
  const own = membersOfMap.get(map);
  if (own) return own;
  let members = membersOfPlain.get(map);
  if (!members) {
    members = new Members({ ...map }, new Map());
    membersOfPlain.set(map, members);
  }
  return members;
}

/** Whether the map has a member of that name. */
export function hasMember(map: TextMap, name: string): boolean {
  return memberText(map, name) !== undefined;
}

/** The text of the member of that name, or undefined when the map has no such member. */
export function memberText(map: TextMap, name: string): string | undefined {
  const own = membersOfMap.get(map);
  if (own) return own.text(name);
  return Object.hasOwn(map, name) ? map[name] : undefined;
}

/** The names of the map's members, in the map's member order. */
export function memberNames(map: TextMap): string[] {
  return Object.keys(textMapRecord(map));
}

/** The map's members as name and text pairs, in the map's member order. */
export function memberEntries(map: TextMap): [string, string][] {
  return Object.entries(textMapRecord(map));
}

/**
 * The map's members as one plain object, for reading many of them at once (listing, writing its
 * JSON form). It may be shared with the map itself and must not be changed.
 */
export function textMapRecord(map: TextMap): Readonly<Record<string, string>> {
  const own = membersOfMap.get(map);
  return own ? own.record() : map;
}

function withChange(members: Members, name: string, change: Change): TextMap {
  const changes = new Map(members.changes);
  // A member added anew goes to the end of the changes, which is where it stands in the order.
  if (change.appended && !members.changes.get(name)?.appended) changes.delete(name);
  changes.set(name, change);
  if (changes.size > MAX_CHANGES) {
    return mapOf(new Members(new Members(members.base, changes).record(), new Map()));
  }
  return mapOf(new Members(members.base, changes));
}

/**
 * The map with the member of that name set to the text. The map itself when it already holds
 * exactly that text, so an edit that changes nothing keeps the value's identity. A new member
 * comes after the others, as on a plain object.
 */
export function withMember(map: TextMap, name: string, text: string): TextMap {
  const members = membersOf(map);
  const current = members.text(name);
  if (current === text) return map;
  const appended = current === undefined || members.changes.get(name)?.appended === true;
  return withChange(members, name, { text, appended });
}

/** The map without the member of that name; the map itself when it has no such member. */
export function withoutMember(map: TextMap, name: string): TextMap {
  const members = membersOf(map);
  if (members.text(name) === undefined) return map;
  return withChange(members, name, { text: undefined, appended: false });
}

/** A map built from name and text pairs; a later pair wins over an earlier one of the same name. */
export function textMapFromEntries(entries: Iterable<readonly [string, string]>): TextMap {
  return mapOf(new Members(Object.fromEntries(entries), new Map()));
}

/**
 * The names whose texts differ between two maps, a name held by only one of them included, in
 * no particular order. Two maps written one from the other differ only in their few changes, so
 * this costs little for the versions of a journal while a day is typed.
 */
export function differingNames(a: TextMap, b: TextMap): string[] {
  if (a === b) return [];
  const left = membersOfMap.get(a);
  const right = membersOfMap.get(b);
  const names = new Set<string>();
  if (left && right && left.base === right.base) {
    for (const name of left.changes.keys()) names.add(name);
    for (const name of right.changes.keys()) names.add(name);
  } else {
    for (const name of memberNames(a)) names.add(name);
    for (const name of memberNames(b)) names.add(name);
  }
  return [...names].filter((name) => memberText(a, name) !== memberText(b, name));
}
