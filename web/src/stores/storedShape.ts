// Readers of stored values. Local storage is outside input: valid JSON of the wrong shape (a
// null, a number, a text where a list belongs) must not reach a screen. Each reader gives the
// value when it has the shape, or undefined, and the store then keeps that field's default.
// A list keeps its items that have their shape and drops the rest, so one damaged record does
// not cost the others.

/** Reads one stored field; `current` is the field's value before the stored one is laid over it. */
export type FieldReader<V> = (stored: unknown, current: V) => V | undefined;
export type FieldReaders<P> = { [K in keyof P]-?: FieldReader<P[K]> };

export function isRecord(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

export const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);
export const bool = (v: unknown): boolean | undefined => (typeof v === 'boolean' ? v : undefined);
export const finite = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
export const count = (v: unknown): number | undefined => (Number.isInteger(v) && (v as number) >= 0 ? (v as number) : undefined);

/** `read` or null; anything else is not of the shape. */
export function orNull<V>(read: (v: unknown) => V | undefined): (v: unknown) => V | null | undefined {
  return (v) => (v === null ? null : read(v));
}

/** A list of the items that `item` reads; not a list gives undefined. */
export function listOf<V>(item: (v: unknown) => V | undefined, limit = Number.POSITIVE_INFINITY): (v: unknown) => V[] | undefined {
  return (v) => {
    if (!Array.isArray(v)) return undefined;
    const out: V[] = [];
    for (const entry of v) {
      const read = item(entry);
      if (read !== undefined) out.push(read);
      if (out.length >= limit) break;
    }
    return out;
  };
}

/** Texts, each once, in their stored order (widget id lists). */
export function idList(v: unknown): string[] | undefined {
  const list = listOf(text)(v);
  return list && [...new Set(list)];
}

/** A map whose values `value` reads; other entries are dropped. */
export function mapOf<V>(value: (v: unknown) => V | undefined): (v: unknown) => Record<string, V> | undefined {
  return (v) => {
    if (!isRecord(v)) return undefined;
    const out: Record<string, V> = {};
    for (const [k, entry] of Object.entries(v)) {
      const read = value(entry);
      if (read !== undefined) out[k] = read;
    }
    return out;
  };
}

/**
 * A record whose `required` fields must all read, and whose `optional` ones are dropped when
 * they do not; other fields are kept as stored (a newer version's additions survive).
 */
export function recordOf<R>(
  required: { [K in keyof R]?: (v: unknown) => R[K] | undefined },
  optional: { [K in keyof R]?: (v: unknown) => R[K] | undefined } = {},
): (v: unknown) => R | undefined {
  return (v) => {
    if (!isRecord(v)) return undefined;
    const out: Record<string, unknown> = { ...v };
    for (const [k, read] of Object.entries(required) as Array<[string, (x: unknown) => unknown]>) {
      const value = read(v[k]);
      if (value === undefined) return undefined;
      out[k] = value;
    }
    for (const [k, read] of Object.entries(optional) as Array<[string, (x: unknown) => unknown]>) {
      if (!(k in v)) continue;
      const value = read(v[k]);
      if (value === undefined) delete out[k];
      else out[k] = value;
    }
    return out as R;
  };
}

/** A field reader from a plain reader (the default stays when the stored value does not read). */
export const field =
  <V>(read: (v: unknown) => V | undefined): FieldReader<V> =>
  (stored) =>
    read(stored);
