// Reads a store's records (see indexedStorage) back into its persisted state, and what they hold.
import type { StorageValue } from 'zustand/middleware';
import { readEntry, type StoredEntry } from './entryWrites';
import type { StoredList } from './listRecords';
import { entryRange, openDatabase, orderKey, RECORDS, request, type SplitField } from './recordDatabase';
import { isRecord } from './storedShape';

/** What a store's records hold, as its storage compares the next write with it. */
export interface Written {
  /** The rest's fields as last written (compared by identity), or null when none is stored. */
  rest: Record<string, unknown> | null;
  version: number | undefined;
  /** Each stored entry: what its records hold. */
  entries: Map<string, StoredEntry>;
  /** The split field's map last written; while it stays the same object, its changes are noted (see changeNotes). */
  map: object | null;
  /** The list's order is its own record, not part of the rest's. */
  orderApart: boolean;
  /** Null while the list's items have no records (nothing stored, or a rest that holds the list itself). */
  list: StoredList | null;
}


/** The state the records of `name` hold and what they are; 'none' when there are none, null when they are unreadable. */
export async function readRecords(name: string, { field, list }: SplitField): Promise<{ value: StorageValue<unknown>; written: Written } | 'none' | null> {
  try {
    const db = await openDatabase();
    const tx = db.transaction(RECORDS, 'readonly');
    const records = tx.objectStore(RECORDS);
    const [head, order, keys, values, itemKeys, itemValues] = await Promise.all([
      request(records.get([name, ''])),
      list === undefined ? undefined : request(records.get(orderKey(name))),
      request(records.getAllKeys(entryRange(name, field))),
      request(records.getAll(entryRange(name, field))),
      list === undefined ? [] : request(records.getAllKeys(entryRange(name, list))),
      list === undefined ? [] : request(records.getAll(entryRange(name, list))),
    ]);
    if (head === undefined) return 'none';
    if (!isRecord(head) || !isRecord(head.state)) {
      console.error(`[stores] ${name} could not be read; starting from defaults`);
      return null;
    }
    // Keys come in order: each entry's record, then its numbered records by number.
    const lists = new Map<string, { record: unknown; numbered: Array<[number, unknown]> }>();
    keys.forEach((key, i) => {
      const parts = key as unknown[];
      const id = String(parts[2]);
      const at = lists.get(id) ?? { record: undefined, numbered: [] };
      if (parts.length > 3) at.numbered.push([Number(parts[3]), values[i]]);
      else at.record = values[i];
      lists.set(id, at);
    });
    const entries = new Map<string, StoredEntry>();
    const state: Record<string, unknown> = {};
    for (const [id, { record, numbered }] of lists) {
      const entry = readEntry(record, numbered);
      state[id] = entry.value;
      entries.set(id, entry);
    }
    const rest: Record<string, unknown> = { ...head.state };
    const read: Record<string, unknown> = { [field]: state };
    let stored: StoredList | null = null;
    let orderApart = false;
    if (list !== undefined) {
      // The forms of before come first, as only an older writer puts them in the rest's
      // record: the order there, or the list itself (as first written; its items get records
      // of their own with the next write of the rest or the list). Else the order's own record.
      const inRest = Object.prototype.hasOwnProperty.call(head.state, list);
      const ordered = Array.isArray(head.order) ? head.order : !inRest && Array.isArray(order) ? order : null;
      if (ordered !== null) {
        const byId = new Map<string, unknown>();
        itemKeys.forEach((key, i) => byId.set(String((key as unknown[])[2]), itemValues[i]));
        const ids = ordered.map(String);
        const items = ids.filter((id) => byId.has(id)).map((id) => byId.get(id));
        stored = { items, ids, byId };
        read[list] = items;
      } else if (inRest) read[list] = head.state[list];
      delete rest[list];
      orderApart = ordered !== null && ordered === order;
    }
    return {
      value: { state: { ...rest, ...read }, version: head.version as number },
      written: { rest, version: head.version as number | undefined, entries, list: stored, map: null, orderApart },
    };
  } catch (e) {
    console.error(`[stores] ${name} could not be read; starting from defaults`, e);
    return null;
  }
}
