// How a changed entry of a store's split field reaches its records. A list (a chat's
// messages) is kept whole, however long, as records of `CHUNK_ITEMS` items each: the first
// under the entry's own key, the next ones numbered from 1 after it. A list mostly changes at
// its end (a message arrives, its status changes), which rewrites its last record only; a
// change further up rewrites the records it touched (an insertion or a removal: all from there
// on), and a shorter list drops the records past its new end.
//
// Stored forms of before are read too: a list cut to its last 200 messages in the entry's
// record, followed by records numbered from 0 that hold one added item each. Their first
// change writes the whole list in the form above.

/** Items per record of a list. */
export const CHUNK_ITEMS = 64;

/** What the records of one entry hold. */
export interface StoredEntry {
  /** The in-memory value they were written from (compared by identity). */
  value: unknown;
  /** The records the list fills (its own and those numbered 1 to `chunks` - 1), 1 for any other value. */
  chunks: number;
  /** False when the records may not line up with `value` chunk by chunk: the next change writes it whole. */
  aligned: boolean;
}

export interface EntryWrite {
  /** Drop every numbered record of the entry first (the whole list is written again). */
  dropNumbered: boolean;
  /** Records to put: number 0 is the entry's own record. */
  puts: Array<[number, unknown]>;
  /** Numbered records to delete. */
  deletes: number[];
}

const chunksOf = (length: number) => Math.max(1, Math.ceil(length / CHUNK_ITEMS));
const chunk = (list: readonly unknown[], n: number) => list.slice(n * CHUNK_ITEMS, (n + 1) * CHUNK_ITEMS);

function wholly(before: StoredEntry | undefined, next: unknown): { write: EntryWrite; after: StoredEntry } {
  const dropNumbered = before !== undefined && (before.chunks > 1 || !before.aligned);
  if (!Array.isArray(next)) return { write: { dropNumbered, puts: [[0, next]], deletes: [] }, after: { value: next, chunks: 1, aligned: true } };
  const chunks = chunksOf(next.length);
  const puts: Array<[number, unknown]> = [];
  for (let n = 0; n < chunks; n += 1) puts.push([n, chunk(next, n)]);
  return { write: { dropNumbered, puts, deletes: [] }, after: { value: next, chunks, aligned: true } };
}

/** The records to write for an entry that changed from what `before` describes to `next`, and what they then hold. */
export function entryWrite(before: StoredEntry | undefined, next: unknown): { write: EntryWrite; after: StoredEntry } {
  const old = before?.value;
  if (!before?.aligned || !Array.isArray(old) || !Array.isArray(next)) return wholly(before, next);
  const same = Math.min(old.length, next.length);
  let from = 0;
  while (from < same && next[from] === old[from]) from += 1;
  const chunks = chunksOf(next.length);
  const puts: Array<[number, unknown]> = [];
  // From the first change on, the records whose items are not all the same as before.
  for (let n = Math.floor(from / CHUNK_ITEMS); n < chunks; n += 1) {
    const start = n * CHUNK_ITEMS;
    const end = Math.min(next.length, start + CHUNK_ITEMS);
    let differs = end !== Math.min(old.length, start + CHUNK_ITEMS);
    for (let i = start; !differs && i < end; i += 1) differs = next[i] !== old[i];
    if (differs) puts.push([n, chunk(next, n)]);
  }
  const deletes: number[] = [];
  for (let n = chunks; n < before.chunks; n += 1) deletes.push(n);
  return { write: { dropNumbered: false, puts, deletes }, after: { value: next, chunks, aligned: true } };
}

/**
 * An entry as read from its record and its numbered records (in order of their numbers), and
 * whether they are in the form `entryWrite` keeps.
 */
export function readEntry(record: unknown, numbered: ReadonlyArray<readonly [number, unknown]>): StoredEntry {
  if (numbered.length === 0) {
    const aligned = !Array.isArray(record) || record.length <= CHUNK_ITEMS;
    return { value: record, chunks: 1, aligned };
  }
  const value: unknown[] = Array.isArray(record) ? [...record] : [];
  let aligned = Array.isArray(record) && record.length === CHUNK_ITEMS;
  numbered.forEach(([n, item], i) => {
    if (Array.isArray(item)) {
      value.push(...(item as unknown[]));
      // Every record but the last is full, and they are numbered 1, 2, … without a gap.
      aligned &&= n === i + 1 && item.length > 0 && (i === numbered.length - 1 || item.length === CHUNK_ITEMS);
    } else {
      // One item added after a list of before.
      value.push(item);
      aligned = false;
    }
  });
  return { value, chunks: numbered.length + 1, aligned };
}
