// Outside lists can be any length. Spreading one into a call (`Math.min(...list)`) overflows the
// stack past about 100,000 items, so extremes are found by a loop and lists are cut before drawing.

/** The lowest and highest of `values` and of `also` (NaN is skipped); ±Infinity for none. */
export function extent(values: Iterable<number>, ...also: number[]): { low: number; high: number } {
  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  const take = (v: number) => {
    if (Number.isNaN(v)) return;
    if (v < low) low = v;
    if (v > high) high = v;
  };
  for (const v of values) take(v);
  for (const v of also) take(v);
  return { low, high };
}

/** The first `n` items of an outside value that should be a list; anything else gives none. */
export function firstOf(list: unknown, n: number): unknown[] {
  return Array.isArray(list) ? list.slice(0, Math.max(0, n)) : [];
}

/** The last `n` items of a list. */
export function lastOf<T>(list: readonly T[], n: number): T[] {
  return n <= 0 ? [] : list.slice(Math.max(0, list.length - n));
}
