// Reading outside and stored values without casts.

/** The one plain-object test: an object that is neither null nor a list. */
export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The value as a record, or an empty one. */
export const asRecord = (v: unknown): Record<string, unknown> => (isRecord(v) ? v : {});

/** A test of a list whose every item passes `item`. */
export function listOf<T>(item: (v: unknown) => v is T) {
  return (v: unknown): v is T[] => Array.isArray(v) && v.every(item);
}

/** A stored value read part by part: the parts that could be read, and those that could not. */
export interface PartRead<T> {
  value: T;
  unread: unknown[];
}

/** Reads a value part by part; null when not even its outer shape can be read. */
export type PartReader<T> = (v: unknown) => PartRead<T> | null;

/** Reads a list item by item: the items that pass `item`, in order, and the rest. */
export function readItems<T>(item: (v: unknown) => v is T): PartReader<T[]> {
  return (v) => {
    if (!Array.isArray(v)) return null;
    const value: T[] = [];
    const unread: unknown[] = [];
    for (const x of v) (item(x) ? value : unread).push(x);
    return { value, unread };
  };
}

/** Reads an object of entries entry by entry; an unreadable entry is kept as `{ [name]: entry }`. */
export function readEntries<T>(entry: (v: unknown) => v is T): PartReader<Record<string, T>> {
  return (v) => {
    if (!isRecord(v)) return null;
    const value: Record<string, T> = {};
    const unread: unknown[] = [];
    for (const [name, x] of Object.entries(v)) {
      if (entry(x)) value[name] = x;
      else unread.push({ [name]: x });
    }
    return { value, unread };
  };
}

/** A number from a number or a numeric text; NaN otherwise. */
export function toNumber(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string' && v.trim() !== '') return Number(v);
  return Number.NaN;
}
