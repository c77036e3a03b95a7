import { describe, expect, it } from 'vitest';
import { CHUNK_ITEMS, entryWrite, readEntry, type StoredEntry } from './entryWrites';

const items = (n: number, from = 0) => Array.from({ length: n }, (_, i) => ({ n: from + i }));
const K = CHUNK_ITEMS;

describe('entryWrite', () => {
  // 300 items: records 0 to 4, the last holding 300 - 4K.
  const old = items(300);
  const stored = (aligned = true): StoredEntry => ({ value: old, chunks: 5, aligned });
  const replaced = (list: object[], at: number) => list.map((x, i) => (i === at ? { ...x } : x));

  it.each([
    { name: 'an item appended: the last record', before: stored(), next: [...old, ...items(1, 300)], puts: [4], deletes: [] },
    { name: 'items appended past a record’s end: the last and a new one', before: stored(), next: [...old, ...items(K, 300)], puts: [4, 5], deletes: [] },
    { name: 'the newest item changed: its record only', before: stored(), next: replaced(old, 299), puts: [4], deletes: [] },
    { name: 'an item of the first record changed: that record only', before: stored(), next: replaced(old, 3), puts: [0], deletes: [] },
    { name: 'the newest removed: its record without it', before: stored(), next: old.slice(0, -1), puts: [4], deletes: [] },
    { name: 'the last record emptied: deleted', before: stored(), next: old.slice(0, 4 * K), puts: [], deletes: [4] },
    { name: 'the first removed: every record again, the emptied last one deleted', before: { value: items(2 * K + 1), chunks: 3, aligned: true }, next: items(2 * K + 1).slice(1), puts: [0, 1], deletes: [2] },
    { name: 'an older item inserted: the records from its place on', before: stored(), next: [...old.slice(0, 2 * K), { n: -1 }, ...old.slice(2 * K)], puts: [2, 3, 4], deletes: [] },
    { name: 'emptied: an empty record, the others deleted', before: stored(), next: [], puts: [0], deletes: [1, 2, 3, 4] },
  ] as Array<{ name: string; before: StoredEntry; next: object[]; puts: number[]; deletes: number[] }>)('$name', ({ before, next, puts, deletes }) => {
    const { write, after } = entryWrite(before, next);
    expect([write.dropNumbered, write.puts.map(([n]) => n), write.deletes]).toEqual([false, puts, deletes]);
    for (const [n, part] of write.puts) expect(part).toEqual(next.slice(n * K, (n + 1) * K));
    expect(after).toEqual({ value: next, chunks: Math.max(1, Math.ceil(next.length / K)), aligned: true });
  });

  it.each([
    { name: 'nothing stored yet', before: undefined, dropNumbered: false },
    { name: 'records not in line with the list (an old form, or read damaged)', before: stored(false), dropNumbered: true },
  ])('$name: the whole list in records of its own', ({ before, dropNumbered }) => {
    const next = [...old, ...items(1, 300)];
    const { write } = entryWrite(before, next);
    expect(write.dropNumbered).toBe(dropNumbered);
    expect(write.puts.map(([n]) => n)).toEqual([0, 1, 2, 3, 4]);
    expect(write.puts.flatMap(([, part]) => part as object[])).toEqual(next);
  });
});

describe('readEntry', () => {
  it.each([
    { name: 'a list in records of its own', record: items(K), numbered: [[1, items(K, K)], [2, items(3, 2 * K)]], length: 2 * K + 3, aligned: true },
    { name: 'a short list', record: items(3), numbered: [], length: 3, aligned: true },
    { name: 'a list cut to 200, then items added one a record', record: items(200), numbered: [[0, { n: 200 }], [1, { n: 201 }]], length: 202, aligned: false },
    { name: 'a list of 200 in one record', record: items(200), numbered: [], length: 200, aligned: false },
    { name: 'a record missing between two', record: items(K), numbered: [[2, items(1, K)]], length: K + 1, aligned: false },
  ] as Array<{ name: string; record: unknown; numbered: Array<[number, unknown]>; length: number; aligned: boolean }>)('$name', ({ record, numbered, length, aligned }) => {
    const entry = readEntry(record, numbered);
    expect([(entry.value as object[]).length, entry.aligned, entry.chunks]).toEqual([length, aligned, numbered.length + 1]);
    expect((entry.value as Array<{ n: number }>).map((x) => x.n)).toEqual(Array.from({ length }, (_, i) => i));
  });
});
