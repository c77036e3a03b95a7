// How a changed entry of a store's split field reaches its records. A long list (a chat's
// messages) mostly changes at its end: a message arrives, then its status changes. Putting the
// whole stored list again for each of those costs as much as the list is long, so the items
// added after the list's record was written are records of their own ("tail" records, one item
// each, after the list's record), until there are `TAIL_ITEMS` of them and the list is written
// whole again. Any other change (an item of the list's record changed, an item removed) also
// writes it whole and drops its tail records.

/** Tail records a list may have before it is written whole again. */
export const TAIL_ITEMS = 48;

/** What the records of one entry hold. */
export interface StoredEntry {
  /** The in-memory value they were written from (compared by identity). */
  value: unknown;
  /** The last `tail` items of `value` are tail records 0 to `tail` - 1, in order. */
  tail: number;
  /** False when the records may not line up with `value` item by item: the next change writes it whole. */
  aligned: boolean;
}

export type EntryWrite =
  /** Put `stored` as the entry's record; drop its tail records when `dropTail`. */
  | { whole: true; stored: unknown; dropTail: boolean }
  /** Put each item as the tail record of that number. */
  | { whole: false; items: Array<[number, unknown]> };

/** The stored form of one entry: a list cut to its last `keep` items. */
export function cutEntry(entry: unknown, keep: number | undefined): unknown {
  return keep !== undefined && Array.isArray(entry) ? entry.slice(-keep) : entry;
}

function wholly(before: StoredEntry | undefined, next: unknown, keep: number | undefined): { write: EntryWrite; after: StoredEntry } {
  return {
    write: { whole: true, stored: cutEntry(next, keep), dropTail: (before?.tail ?? 0) > 0 || before?.aligned === false },
    after: { value: next, tail: 0, aligned: true },
  };
}

/**
 * The records to write for an entry that changed from what `before` describes to `next`, and
 * what they then hold. Lists of at most `TAIL_ITEMS` items are written whole: they are cheap.
 */
export function entryWrite(before: StoredEntry | undefined, next: unknown, keep: number | undefined): { write: EntryWrite; after: StoredEntry } {
  const old = before?.value;
  if (keep === undefined || !before?.aligned || !Array.isArray(old) || !Array.isArray(next)) return wholly(before, next, keep);
  if (next.length < old.length || next.length <= TAIL_ITEMS) return wholly(before, next, keep);
  const tail = before.tail + next.length - old.length;
  if (tail > TAIL_ITEMS) return wholly(before, next, keep);
  // The items of the list's record are the `keep` before the tail: any change there rewrites it.
  const tailFrom = old.length - before.tail;
  for (let i = Math.max(0, tailFrom - keep); i < tailFrom; i += 1) if (next[i] !== old[i]) return wholly(before, next, keep);
  const items: Array<[number, unknown]> = [];
  for (let i = tailFrom; i < next.length; i += 1) if (i >= old.length || next[i] !== old[i]) items.push([i - tailFrom, next[i]]);
  return { write: { whole: false, items }, after: { value: next, tail, aligned: true } };
}

/** An entry as read: its record's list followed by its tail records, cut to the last `keep`. */
export function readEntry(record: unknown, tail: readonly unknown[], keep: number | undefined): unknown {
  if (tail.length === 0) return record;
  return cutEntry([...(Array.isArray(record) ? record : []), ...tail], keep);
}
