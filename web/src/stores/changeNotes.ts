// What a store changed, told to its writer, so that a change of one chat among 10,000 costs
// the same as among 50: the writer looks at the entries named here instead of comparing every
// one. Without a note the writer compares everything, so a note only ever saves work.

/** Keys of a map changed in place since its writer last took them. */
const changedKeys = new WeakMap<object, Set<string>>();

/** Notes that `map[key]` was set or deleted in place. */
export function markChanged(map: object, key: string): void {
  let keys = changedKeys.get(map);
  if (keys === undefined) changedKeys.set(map, (keys = new Set()));
  keys.add(key);
}

/** The keys of `map` changed in place since the last call (and forgets them). */
export function takeChanged(map: object): Set<string> {
  const keys = changedKeys.get(map) ?? new Set<string>();
  changedKeys.delete(map);
  return keys;
}

/** Keys whose write did not go through: they are changed again. */
export function restoreChanged(map: object, keys: Iterable<string>): void {
  for (const key of keys) markChanged(map, key);
}

/** A list that is another with some items replaced where they stood. */
const replacements = new WeakMap<readonly unknown[], { from: readonly unknown[]; at: number; depth: number }>();
// Each note keeps the list it was made from alive until the writer takes the chain: beyond this
// many the next list has no note (and is compared whole), so a burst never holds many copies.
const MAX_CHAIN = 64;

/** Notes that `next` is `from` with the item at `at` replaced (same length, same order otherwise). */
export function noteReplaced<T>(next: readonly T[], from: readonly T[], at: number): void {
  const depth = (replacements.get(from)?.depth ?? 0) + 1;
  if (depth <= MAX_CHAIN) replacements.set(next, { from, at, depth });
}

/**
 * The places where `list` differs from `base`, when it was made from it by noted replacements
 * (else null), and `list` taken as the start of the next chain.
 */
export function takeReplaced(list: readonly unknown[], base: readonly unknown[]): Set<number> | null {
  const at = new Set<number>();
  let current = list;
  while (current !== base) {
    const note = replacements.get(current);
    if (note === undefined) break;
    at.add(note.at);
    current = note.from;
  }
  replacements.delete(list);
  return current === base ? at : null;
}
