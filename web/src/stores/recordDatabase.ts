// The page's IndexedDB database of the stores' records: one object store, keyed by arrays
// that begin with the store's name (see indexedStorage).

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

export const DATABASE = 'vesk-stores';
export const RECORDS = 'records';
let database: Promise<IDBDatabase> | null = null;

export function request<V>(req: IDBRequest<V>): Promise<V> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

export function openDatabase(): Promise<IDBDatabase> {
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

export function transactionDone(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('the write was aborted'));
    tx.onerror = () => reject(tx.error);
  });
}

/** Every record of a store's field: [name, field, …]. */
export const entryRange = (name: string, field: string) => IDBKeyRange.bound([name, field], [name, field, []]);
/** The record of the order of a store's list field. */
export const orderKey = (name: string) => [name, '', 'order'];
/** The numbered records of one entry: [name, field, id, n]. */
export const numberedRange = (name: string, field: string, id: string) => IDBKeyRange.bound([name, field, id, 0], [name, field, id, Infinity]);
