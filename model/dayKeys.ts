import { singleSlot } from './memo';
import type { FiledKey } from './filedKey';

/**
 * The keys of one day within a filed list, and the lists made from others by changing only such
 * keys.
 *
 * The filed list of a ten-year journal holds thousands of keys, and typing in a filed clip changes
 * one of them on every key. Finding the day's keys, replacing one and checking what changed must
 * then cost what the day holds, not what the journal holds: the places of the day's keys are
 * remembered for the last list asked about and carried over to each list made from it here, and
 * each such list remembers which places it changed.
 */

/** The places of one day's keys in a filed list, ascending, and the keys found there. */
interface DayPlaces {
  readonly filed: readonly FiledKey[];
  readonly dateKey: string;
  readonly positions: readonly number[];
  readonly keys: readonly FiledKey[];
}

const lastPlaces = singleSlot<DayPlaces>();

/** A list made here from another: that list, and the places where the two may differ. */
interface Derivation {
  readonly from: readonly FiledKey[];
  readonly positions: readonly number[];
}

const derivations = new WeakMap<readonly FiledKey[], Derivation>();

function placesOf(filed: readonly FiledKey[], dateKey: string): DayPlaces {
  const last = lastPlaces.get();
  if (last?.filed === filed && last.dateKey === dateKey) return last;
  const prefix = dateKey + '\n';
  const positions: number[] = [];
  const keys: FiledKey[] = [];
  filed.forEach((key, i) => {
    if (key.startsWith(prefix)) {
      positions.push(i);
      keys.push(key);
    }
  });
  const places: DayPlaces = { filed, dateKey, positions, keys };
  lastPlaces.set(places);
  return places;
}

/** The keys of the filed list that belong to the day (start with its date key and a line feed), in filed order. */
export function dayKeys(filed: readonly FiledKey[], dateKey: string): readonly FiledKey[] {
  return placesOf(filed, dateKey).keys;
}

/**
 * The filed list with some of the day's keys replaced: `choose` is given the day's keys in filed
 * order and answers the indexes among them to replace, and each of those becomes the key `to`,
 * which must belong to the same day. The list itself when nothing is chosen.
 */
export function withDayKeysReplaced(
  filed: readonly FiledKey[],
  dateKey: string,
  choose: (keys: readonly FiledKey[]) => readonly number[],
  to: FiledKey,
): readonly FiledKey[] {
  const places = placesOf(filed, dateKey);
  const chosen = choose(places.keys).filter((index) => places.keys[index] !== to);
  if (chosen.length === 0) return filed;
  const next = filed.slice();
  const keys = places.keys.slice();
  const positions = chosen.map((index) => places.positions[index] as number);
  for (const index of chosen) {
    next[places.positions[index] as number] = to;
    keys[index] = to;
  }
  derivations.set(next, { from: filed, positions });
  lastPlaces.set({ filed: next, dateKey, positions: places.positions, keys });
  return next;
}

/**
 * The filed list with keys of the day appended at its end, which must all belong to the day. The
 * list itself when there are none.
 */
export function withDayKeysAppended(
  filed: readonly FiledKey[],
  dateKey: string,
  added: readonly FiledKey[],
): readonly FiledKey[] {
  if (added.length === 0) return filed;
  const places = placesOf(filed, dateKey);
  const next = [...filed, ...added];
  const positions = added.map((_, i) => filed.length + i);
  derivations.set(next, { from: filed, positions });
  lastPlaces.set({
    filed: next,
    dateKey,
    positions: [...places.positions, ...positions],
    keys: [...places.keys, ...added],
  });
  return next;
}

/**
 * The places where a filed list may differ from an earlier one it was made from here, through at
 * most a few steps; null when it was not made so, and then any place may differ. Places outside
 * an earlier list's length are new keys.
 */
export function changedPlaces(
  from: readonly FiledKey[],
  to: readonly FiledKey[],
): readonly number[] | null {
  const places = new Set<number>();
  let list = to;
  for (let step = 0; step < 16 && list !== from; step++) {
    const derivation = derivations.get(list);
    if (!derivation) return null;
    for (const position of derivation.positions) places.add(position);
    list = derivation.from;
  }
  return list === from ? [...places] : null;
}
