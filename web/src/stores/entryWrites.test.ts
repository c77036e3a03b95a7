import { describe, expect, it } from 'vitest';
import { entryWrite, TAIL_ITEMS, type StoredEntry } from './entryWrites';

const items = (n: number, from = 0) => Array.from({ length: n }, (_, i) => ({ n: from + i }));

describe('entryWrite', () => {
  const old = items(300);
  const stored = (tail: number, aligned = true): StoredEntry => ({ value: old, tail, aligned });
  const replaced = (list: object[], at: number) => list.map((x, i) => (i === at ? { ...x } : x));

  it.each([
    { name: 'items appended: tail records after the stored ones', before: stored(2), next: [...old, ...items(2, 300)], tail: [2, 3], after: 4 },
    { name: 'an item of the tail changed: that record only', before: stored(3), next: replaced(old, 298), tail: [1], after: 3 },
    { name: 'an item inserted inside the tail: the records from there on', before: stored(3), next: [...old.slice(0, 298), { n: -1 }, ...old.slice(298)], tail: [1, 2, 3], after: 4 },
    { name: 'an item of the list’s record changed', before: stored(3), next: replaced(old, 200), whole: true },
    { name: 'an item removed', before: stored(0), next: old.slice(1), whole: true },
    { name: 'the tail full', before: stored(TAIL_ITEMS - 1), next: [...old, ...items(2, 300)], whole: true },
    { name: 'records not in line with the list (read damaged)', before: stored(2, false), next: [...old, ...items(1, 300)], whole: true },
    { name: 'a short list', before: { value: items(10), tail: 0, aligned: true }, next: items(11), whole: true },
    { name: 'nothing stored yet', before: undefined, next: old, whole: true },
  ] as Array<{ name: string; before: StoredEntry | undefined; next: object[]; tail?: number[]; after?: number; whole?: boolean }>)(
    '$name',
    ({ before, next, tail, after, whole }) => {
      const { write, after: state } = entryWrite(before, next, 200);
      if (whole) {
        expect(write).toEqual({ whole: true, stored: next.slice(-200), dropTail: (before?.tail ?? 0) > 0 || before?.aligned === false });
        expect(state.tail).toBe(0);
      } else {
        expect(write.whole).toBe(false);
        const puts = write.whole ? [] : write.items;
        expect(puts.map(([n]) => n)).toEqual(tail);
        const tailFrom = next.length - after!;
        for (const [n, item] of puts) expect(item).toBe(next[tailFrom + n]);
        expect(state.tail).toBe(after);
      }
      expect(state.value).toBe(next);
    },
  );
});
