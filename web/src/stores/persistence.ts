// The stores' persistence: how a store's persisted fields are read back (`readStored`) and
// where they are kept: local storage (localJsonStorage) or, for a store with a split field,
// IndexedDB (indexedStorage). Writes of every store are coalesced (writeQueue).
import type { PersistOptions } from 'zustand/middleware';
import { indexedStorage } from './indexedStorage';
import { localJsonStorage } from './localJsonStorage';
import type { SplitField } from './recordDatabase';
import { isRecord, type FieldReader, type FieldReaders } from './storedShape';

export { onStorageRefused, resetStorageRefusal } from './storageRefusal';
export { WRITE_DELAY_MS, flushStores, onStoresFlush, storesWritten } from './writeQueue';
export { localJsonStorage } from './localJsonStorage';
export { indexedStorage, type IndexedStorage } from './indexedStorage';
export type { SplitField } from './recordDatabase';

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
