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

/** A number from a number or a numeric text; NaN otherwise. */
export function toNumber(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string' && v.trim() !== '') return Number(v);
  return Number.NaN;
}
