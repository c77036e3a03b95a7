import type { PersistOptions, PersistStorage, StorageValue } from 'zustand/middleware';
import { restoreChanged, takeChanged, takeReplaced } from './changeNotes';
import { entryWrite, readEntry, type StoredEntry } from './entryWrites';
import { isRecord, type FieldReader, type FieldReaders } from './storedShape';

// A write that the browser refuses (quota, private mode) must not pass silently: the stores keep
// working in memory and the user is told once per page that changes will not survive a restart.
type RefusalListener = () => void;
const refusalListeners = new Set<RefusalListener>();
let refusalPending = false;
let refusalDelivered = false;

function reportRefusedWrite(key: string, cause: unknown): void {
  console.error(`[stores] could not save ${key}`, cause);
  if (refusalDelivered) return;
  if (refusalListeners.size === 0) {
    refusalPending = true;
    return;
  }
  refusalDelivered = true;
  for (const l of refusalListeners) l();
}

/** Calls `listener` once, the first time a store write is refused (also for a refusal before subscribing). */
export function onStorageRefused(listener: RefusalListener): () => void {
  refusalListeners.add(listener);
  if (refusalPending && !refusalDelivered) {
    refusalPending = false;
    refusalDelivered = true;
    listener();
  }
  return () => {
    refusalListeners.delete(listener);
  };
}

/** For tests: forget that a refusal was reported. */
export function resetStorageRefusal(): void {
  refusalPending = false;
  refusalDelivered = false;
}

function pageStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

// Writes are coalesced: a change only records the newest value of its key, and the texts are
// written at most once per animation frame or 100 ms, whichever comes first. Serialising the
// whole chat list on every message made each change cost as much as the list is long.
export const WRITE_DELAY_MS = 100;
const pendingWrites = new Map<string, StorageValue<unknown>>();
// Stores kept elsewhere than local storage write their own changes when the others do.
const otherFlushes = new Set<() => void>();
const writeChains = new Set<() => Promise<void>>();
let flushTimer: ReturnType<typeof setTimeout> | null = null;
let flushFrame: number | null = null;

/**
 * A field of a store's persisted state that maps ids to values (a chat's messages under its
 * id), stored one or more records per id apart from the rest, so that a change of one entry
 * writes that entry only (see entryWrites).
 */
export interface SplitField {
  field: string;
  /**
   * A list field of records with an `id` (the chat list), stored one record per item under
   * [name, list, id] and their order in a record of its own, so that a change of one item (a
   * chat's last message) writes that item only.
   */
  list?: string;
}

function writeNow(storage: Storage | null, key: string, value: StorageValue<unknown>): void {
  try {
    if (!storage) throw new Error('local storage is unavailable');
    storage.setItem(key, JSON.stringify(value));
  } catch (e) {
    reportRefusedWrite(key, e);
  }
}

// Writes that wait outside the stores (a widget's typing delay) are made first, when the
// stores' own are: on page hide, lock and sign-out.
const flushHooks = new Set<() => void>();

/** Calls `hook` each time the stores write what is waiting; gives the unsubscribe. */
export function onStoresFlush(hook: () => void): () => void {
  flushHooks.add(hook);
  return () => {
    flushHooks.delete(hook);
  };
}

/** Writes every change still waiting, at once. Called on page hide, lock and sign-out too. */
export function flushStores(): void {
  for (const hook of [...flushHooks]) {
    try {
      hook();
    } catch (e) {
      console.error('[stores] a waiting write failed', e);
    }
  }
  if (flushTimer !== null) clearTimeout(flushTimer);
  if (flushFrame !== null && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(flushFrame);
  flushTimer = null;
  flushFrame = null;
  for (const flush of otherFlushes) flush();
  if (pendingWrites.size === 0) return;
  const storage = pageStorage();
  const writes = [...pendingWrites];
  pendingWrites.clear();
  for (const [key, value] of writes) writeNow(storage, key, value);
}

function scheduleFlush(): void {
  if (flushTimer !== null) return;
  flushTimer = setTimeout(flushStores, WRITE_DELAY_MS);
  if (typeof requestAnimationFrame === 'function') flushFrame = requestAnimationFrame(() => flushStores());
}

// A normal close (or the window going to the background, after which it may be killed without
// another event) must not lose the last change.
if (typeof window !== 'undefined') {
  window.addEventListener('pagehide', flushStores);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushStores();
  });
}

/** The `{"state", "version"}` text under a key of local storage, read once and rewritten after changes. */
export function localJsonStorage<S>(): PersistStorage<S> {
  return {
    getItem(key) {
      const pending = pendingWrites.get(key);
      if (pending) return pending as StorageValue<S>;
      const storage = pageStorage();
      if (!storage) return null;
      let text: string | null;
      try {
        text = storage.getItem(key);
      } catch {
        return null;
      }
      if (text === null) return null;
      try {
        const parsed: unknown = JSON.parse(text);
        return parsed !== null && typeof parsed === 'object' ? (parsed as StorageValue<S>) : null;
      } catch {
        // The unreadable text stays where it is until the next change overwrites it.
        console.error(`[stores] ${key} could not be read; starting from defaults`);
        return null;
      }
    },
    setItem(key, value) {
      pendingWrites.set(key, value as StorageValue<unknown>);
      scheduleFlush();
    },
    removeItem(key) {
      pendingWrites.delete(key);
      try {
        pageStorage()?.removeItem(key);
      } catch {
        /* nothing to remove from an unusable storage */
      }
    },
  };
}

/**
 * Persist options shared by the stores: version 0, and a merge that lays each stored field named
 * in `readers` over the initial one, through that field's reader: a stored value of the wrong
 * shape keeps the field's default, and a stored value can never replace an action or an unsaved field.
 * With `split`, the store is kept in IndexedDB (see `indexedStorage`) where the page has it.
 */
export function persistOptions<T, P extends Partial<T>>(
  name: string,
  readers: FieldReaders<P>,
  partialize: (s: T) => P,
  split?: SplitField,
): PersistOptions<T, P> {
  if (split && typeof indexedDB !== 'undefined') {
    const storage = indexedStorage<P>(split);
    return {
      name,
      version: 0,
      storage,
      partialize,
      merge: (persisted, current) => readStored(persisted, current, readers),
      // The readers give copies of what was read: those copies are what is stored now.
      onRehydrateStorage: () => (state) => {
        if (state) storage.adopt(partialize(state));
      },
    };
  }
  return {
    name,
    version: 0,
    storage: localJsonStorage<P>(),
    partialize,
    merge: (persisted, current) => readStored(persisted, current, readers),
  };
}

/** `current` with each field of `stored` that its reader accepts laid over it. */
export function readStored<T, P extends Partial<T>>(stored: unknown, current: T, readers: FieldReaders<P>): T {
  if (!isRecord(stored)) return current;
  const next = { ...current } as Record<string, unknown>;
  for (const [f, read] of Object.entries(readers) as Array<[string, FieldReader<unknown>]>) {
    if (!Object.prototype.hasOwnProperty.call(stored, f)) continue;
    const value = read(stored[f], next[f]);
    if (value === undefined) console.error(`[stores] a stored ${f} has the wrong shape; keeping its default`);
    else next[f] = value;
  }
  return next as T;
}

export function pick<T, K extends keyof T>(s: T, keys: readonly K[]): Pick<T, K> {
  const out = {} as Pick<T, K>;
  for (const k of keys) out[k] = s[k];
  return out;
}

// ---------------------------------------------------------------------------------------------
// IndexedDB: room for far more than local storage's few megabytes, and records per entry of
// the split field. A store's rest (the small part: cursors, tombstones) is one record under
// [name, ""] and the order of the list field's ids one under [name, "", "order"]; each entry's
// records are under [name, field, id] and [name, field, id, n] (see entryWrites); each item of
// the list field is a record under [name, list, id]. A write is one
// transaction holding every record that changed since the last write that went through, so a
// refused write leaves the last good copy whole and the next write carries the refused changes again.

const DATABASE = 'vesk-stores';
const RECORDS = 'records';
let database: Promise<IDBDatabase> | null = null;

function request<V>(req: IDBRequest<V>): Promise<V> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function openDatabase(): Promise<IDBDatabase> {
  database ??= new Promise<IDBDatabase>((resolve, reject) => {
    const req = indexedDB.open(DATABASE, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(RECORDS);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error('the store database is blocked'));
  }).catch((e: unknown) => {
    database = null;
    throw e;
  });
  return database;
}

function transactionDone(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('the write was aborted'));
    tx.onerror = () => reject(tx.error);
  });
}

const entryRange = (name: string, field: string) => IDBKeyRange.bound([name, field], [name, field, []]);
const orderKey = (name: string) => [name, '', 'order'];
const numberedRange = (name: string, field: string, id: string) => IDBKeyRange.bound([name, field, id, 0], [name, field, id, Infinity]);

/** The list field's items as stored: each its own record, their ids in order in the rest's record. */
interface StoredList {
  /** The in-memory list last written (its items compared by identity). */
  items: readonly unknown[];
  ids: readonly string[];
  /** Each item's record: the in-memory item it was written from. */
  byId: Map<string, unknown>;
}

interface Written {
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

const itemId = (item: unknown): string => String(isRecord(item) ? item.id : item);

/** The item records to write for a changed list, and its ids when their order changed (null when not). */
function listChanges(before: StoredList | null, items: readonly unknown[]): { puts: unknown[]; drops: string[]; ids: string[] | null } {
  const puts: unknown[] = [];
  // Mostly one item was replaced where it stood: no order to write, nothing to look up.
  if (before !== null && items.length === before.ids.length) {
    let i = 0;
    for (; i < items.length && itemId(items[i]) === before.ids[i]; i += 1) if (items[i] !== before.items[i]) puts.push(items[i]);
    if (i === items.length) return { puts, drops: [], ids: null };
    puts.length = 0;
  }
  const ids = items.map(itemId);
  for (const item of items) if (before?.byId.get(itemId(item)) !== item) puts.push(item);
  const now = new Set(ids);
  const drops = before === null ? [] : [...before.byId.keys()].filter((id) => !now.has(id));
  return { puts, drops, ids };
}

/** Reads today's whole `{"state","version"}` text of local storage, when there is one to move. */
function legacyText(name: string): { value: StorageValue<unknown> | null; present: boolean } {
  let text: string | null = null;
  try {
    text = pageStorage()?.getItem(name) ?? null;
  } catch {
    return { value: null, present: false };
  }
  if (text === null) return { value: null, present: false };
  try {
    const parsed: unknown = JSON.parse(text);
    return { value: isRecord(parsed) ? (parsed as unknown as StorageValue<unknown>) : null, present: true };
  } catch {
    console.error(`[stores] ${name} could not be read; starting from defaults`);
    return { value: null, present: true };
  }
}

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
    const headChanged = restChanged || legacy;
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
  otherFlushes.add(flush);
  writeChains.add(() => chain);

  async function read(name: string): Promise<StorageValue<S> | null> {
    storeName = name;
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
      if (head === undefined) {
        const moved = legacyText(name);
        legacy = moved.present;
        moving = moved.value !== null;
        return moved.value as StorageValue<S> | null;
      }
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
      if (list !== undefined) {
        // A rest that holds the list itself (as first written) gives it as it is; its items
        // get records of their own with the next write of the rest or the list.
        // An order in the rest's record is from before the order had a record of its own.
        const ordered = Array.isArray(head.order) ? head.order : Array.isArray(order) ? order : null;
        if (ordered !== null) {
          const byId = new Map<string, unknown>();
          itemKeys.forEach((key, i) => byId.set(String((key as unknown[])[2]), itemValues[i]));
          const ids = ordered.map(String);
          const items = ids.filter((id) => byId.has(id)).map((id) => byId.get(id));
          stored = { items, ids, byId };
          read[list] = items;
        } else if (Object.prototype.hasOwnProperty.call(head.state, list)) read[list] = head.state[list];
        delete rest[list];
      }
      written = { rest, version: head.version as number | undefined, entries, list: stored, map: null, orderApart: !Array.isArray(head.order) && Array.isArray(order) };
      return { state: { ...rest, ...read }, version: head.version } as StorageValue<S>;
    } catch (e) {
      console.error(`[stores] ${name} could not be read; starting from defaults`, e);
      return null;
    }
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

/** For tests and benchmarks: resolves once every write started so far has finished. */
export async function storesWritten(): Promise<void> {
  flushStores();
  await Promise.all([...writeChains].map((c) => c()));
}
