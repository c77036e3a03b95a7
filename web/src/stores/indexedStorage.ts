// A store kept in the page's IndexedDB: room for far more than local storage's few megabytes,
// and records per entry of the split field. A store's rest (the small part: cursors,
// tombstones) is one record under [name, ""] and the order of the list field's ids one under
// [name, "", "order"]; each entry's records are under [name, field, id] and [name, field, id, n]
// (see entryWrites); each item of the list field is a record under [name, list, id]. A write is
// one transaction holding every record that changed since the last write that went through, so
// a refused write leaves the last good copy whole and the next write carries the refused
// changes again.
import type { PersistStorage, StorageValue } from 'zustand/middleware';
import { restoreChanged, takeChanged, takeReplaced } from './changeNotes';
import { entryWrite, type StoredEntry } from './entryWrites';
import { itemId, listChanges } from './listRecords';
import { legacyText, pageStorage } from './localJsonStorage';
import { numberedRange, openDatabase, orderKey, RECORDS, transactionDone, type SplitField } from './recordDatabase';
import { readRecords, type Written } from './recordReader';
import { reportRefusedWrite } from './storageRefusal';
import { isRecord } from './storedShape';
import { addWriter, scheduleFlush } from './writeQueue';

/**
 * An asynchronous storage in IndexedDB for a store with a split field. Reading also moves
 * what local storage holds under the same key (today's single text) into the records, and
 * removes that text once the records are written. Writes are coalesced with the other stores'.
 */
export interface IndexedStorage<S> extends PersistStorage<S> {
  /**
   * Takes `state` (the store's persisted part just after it took in what was read) as what is
   * stored: each entry and field that was read counts as written from its new copy.
   */
  adopt(state: S): void;
}

export function indexedStorage<S>(split: SplitField): IndexedStorage<S> {
  const { field, list } = split;
  let written: Written = { rest: null, version: undefined, entries: new Map(), list: null, map: null, orderApart: false };
  let pending: StorageValue<unknown> | null = null;
  let loaded = false;
  let legacy = false;
  // A text of local storage was read and is to be written as records.
  let moving = false;
  let storeName = '';
  let chain: Promise<void> = Promise.resolve();

  /** The entries of `map` to put and to drop: those noted as changed, or else every one that differs. */
  function entryChanges(map: Record<string, unknown>): { puts: string[]; drops: string[]; noted: boolean } {
    const puts: string[] = [];
    const drops: string[] = [];
    const changed = takeChanged(map);
    if (map === written.map) {
      for (const id of changed) {
        if (Object.prototype.hasOwnProperty.call(map, id)) {
          if (map[id] !== written.entries.get(id)?.value) puts.push(id);
        } else if (written.entries.has(id)) drops.push(id);
      }
      return { puts, drops, noted: true };
    }
    // One pass over the entries; the stored ones are looked through again only when some went.
    let kept = 0;
    for (const id in map) {
      const stored = written.entries.get(id);
      if (stored !== undefined) kept += 1;
      if (map[id] !== stored?.value) puts.push(id);
    }
    if (kept !== written.entries.size) for (const id of written.entries.keys()) if (!Object.prototype.hasOwnProperty.call(map, id)) drops.push(id);
    return { puts, drops, noted: false };
  }

  async function write(value: StorageValue<unknown>): Promise<void> {
    const state = isRecord(value.state) ? value.state : {};
    const map = isRecord(state[field]) ? (state[field] as Record<string, unknown>) : {};
    const rest: Record<string, unknown> = { ...state };
    delete rest[field];
    let items: readonly unknown[] | null = null;
    if (list !== undefined) {
      items = Array.isArray(state[list]) ? (state[list] as unknown[]) : [];
      delete rest[list];
    }
    const restKeys = Object.keys(rest);
    const restChanged =
      written.rest === null ||
      written.version !== value.version ||
      restKeys.length !== Object.keys(written.rest).length ||
      restKeys.some((k) => rest[k] !== written.rest![k]);
    const { puts, drops, noted } = entryChanges(map);
    let listed: { puts: unknown[]; drops: string[]; ids: string[] | null } | null = null;
    if (items !== null && (written.list === null || items !== written.list.items)) {
      const replaced = written.list === null ? null : takeReplaced(items, written.list.items);
      listed = replaced === null ? listChanges(written.list, items) : { puts: [...replaced].map((at) => items[at]), drops: [], ids: null };
    }
    const ids = listed?.ids ?? written.list?.ids ?? null;
    // The order is written only when it changed, so that a change of the rest (a tombstone)
    // does not write the ids of 10,000 chats again.
    const orderChanged = list !== undefined && (listed?.ids != null || (restChanged && !written.orderApart));
    // A rest's record that holds the order or the list itself is written again without them.
    const headChanged = restChanged || legacy || (orderChanged && !written.orderApart);
    if (!headChanged && !orderChanged && puts.length === 0 && drops.length === 0 && (listed === null || listed.puts.length === 0)) return;
    const changes = puts.map((id) => ({ id, ...entryWrite(written.entries.get(id), map[id]) }));
    try {
      const db = await openDatabase();
      const tx = db.transaction(RECORDS, 'readwrite');
      const done = transactionDone(tx);
      try {
        const records = tx.objectStore(RECORDS);
        if (headChanged) records.put({ state: rest, version: value.version }, [storeName, '']);
        if (orderChanged) records.put(ids, orderKey(storeName));
        if (list !== undefined && listed !== null) {
          for (const item of listed.puts) records.put(item, [storeName, list, itemId(item)]);
          for (const id of listed.drops) records.delete([storeName, list, id]);
        }
        for (const { id, write: w } of changes) {
          if (w.dropNumbered) records.delete(numberedRange(storeName, field, id));
          for (const [n, part] of w.puts) records.put(part, n === 0 ? [storeName, field, id] : [storeName, field, id, n]);
          for (const n of w.deletes) records.delete([storeName, field, id, n]);
        }
        for (const id of drops) {
          records.delete([storeName, field, id]);
          records.delete(numberedRange(storeName, field, id));
        }
      } catch (e) {
        // A value that cannot be stored: nothing of this write may land.
        tx.abort();
        await done.catch(() => undefined);
        throw e;
      }
      await done;
    } catch (e) {
      if (noted) restoreChanged(map, [...puts, ...drops]);
      reportRefusedWrite(storeName, e);
      return;
    }
    // Only what went through counts as written (so a refused write is carried by the next one).
    const { entries } = written;
    for (const { id, after } of changes) entries.set(id, after);
    for (const id of drops) entries.delete(id);
    let stored = written.list;
    if (items !== null && listed !== null) {
      const byId = stored?.byId ?? new Map<string, unknown>();
      for (const item of listed.puts) byId.set(itemId(item), item);
      for (const id of listed.drops) byId.delete(id);
      stored = { items, ids: ids!, byId };
    }
    written = { rest, version: value.version, entries, list: stored, map, orderApart: written.orderApart || orderChanged };
    if (legacy) {
      legacy = false;
      try {
        pageStorage()?.removeItem(storeName);
      } catch {
        /* the moved text stays; the records are read first from now on */
      }
    }
  }

  function flush(): void {
    if (!loaded || pending === null) return;
    const value = pending;
    pending = null;
    chain = chain.then(() => write(value)).catch((e: unknown) => reportRefusedWrite(storeName, e));
  }
  addWriter({ flush, written: () => chain });

  async function read(name: string): Promise<StorageValue<S> | null> {
    storeName = name;
    const found = await readRecords(name, split);
    if (found === 'none') {
      const moved = legacyText(name);
      legacy = moved.present;
      moving = moved.value !== null;
      return moved.value as StorageValue<S> | null;
    }
    if (found === null) return null;
    written = found.written;
    return found.value as StorageValue<S>;
  }

  return {
    adopt(value) {
      if (!isRecord(value)) return;
      // What was moved from local storage is written whole, as the store now holds it.
      if (moving) {
        moving = false;
        pending = { state: value, version: 0 };
        scheduleFlush();
        return;
      }
      if (legacy || written.rest === null) return;
      const state = value as Record<string, unknown>;
      const map = isRecord(state[field]) ? state[field] : {};
      const entries = new Map<string, StoredEntry>();
      for (const [id, stored] of written.entries) {
        if (!Object.prototype.hasOwnProperty.call(map, id)) continue;
        const copy = map[id];
        // A damaged item the readers dropped leaves the records out of line with the copy.
        const sameLength = !Array.isArray(stored.value) || (Array.isArray(copy) && copy.length === stored.value.length);
        entries.set(id, { value: copy, chunks: stored.chunks, aligned: stored.aligned && sameLength });
      }
      const rest: Record<string, unknown> = {};
      for (const k of Object.keys(written.rest)) rest[k] = k in state ? state[k] : written.rest[k];
      let stored = written.list;
      if (list !== undefined && stored !== null && Array.isArray(state[list])) {
        const items = state[list] as unknown[];
        const byId = new Map(stored.byId);
        for (const item of items) byId.set(itemId(item), item);
        stored = { items, ids: stored.ids, byId };
      }
      written = { rest, version: written.version, entries, list: stored, map, orderApart: written.orderApart };
    },
    async getItem(name) {
      if (pending) return pending as StorageValue<S>;
      const value = await read(name);
      // Changes made before the stored copy was read are replaced by it as the store takes it
      // in; writing them would overwrite that copy with a store that never saw it. With
      // nothing stored, they stand and are written. An unreadable text in local storage stays
      // until the next change is written.
      if (value !== null) pending = null;
      loaded = true;
      if (pending) scheduleFlush();
      return value;
    },
    setItem(name, value) {
      storeName = name;
      pending = value as StorageValue<unknown>;
      scheduleFlush();
    },
    async removeItem(name) {
      pending = null;
      await chain;
      try {
        const db = await openDatabase();
        const tx = db.transaction(RECORDS, 'readwrite');
        const done = transactionDone(tx);
        tx.objectStore(RECORDS).delete(IDBKeyRange.bound([name], [name, []]));
        await done;
        written = { rest: null, version: undefined, entries: new Map(), list: null, map: null, orderApart: false };
      } catch (e) {
        reportRefusedWrite(name, e);
      }
    },
  };
}
