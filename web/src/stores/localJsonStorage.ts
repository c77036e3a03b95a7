// The stores kept in local storage: one `{"state", "version"}` text per store.
import type { PersistStorage, StorageValue } from 'zustand/middleware';
import { reportRefusedWrite } from './storageRefusal';
import { isRecord } from './storedShape';
import { addWriter, scheduleFlush } from './writeQueue';

/** The page's local storage, or null where it cannot be used. */
export function pageStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

const pendingWrites = new Map<string, StorageValue<unknown>>();

function writeNow(storage: Storage | null, key: string, value: StorageValue<unknown>): void {
  try {
    if (!storage) throw new Error('local storage is unavailable');
    storage.setItem(key, JSON.stringify(value));
  } catch (e) {
    reportRefusedWrite(key, e);
  }
}

addWriter({
  flush() {
    if (pendingWrites.size === 0) return;
    const storage = pageStorage();
    const writes = [...pendingWrites];
    pendingWrites.clear();
    for (const [key, value] of writes) writeNow(storage, key, value);
  },
  written: () => Promise.resolve(),
});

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

/** Reads today's whole `{"state","version"}` text of local storage, when there is one to move. */
export function legacyText(name: string): { value: StorageValue<unknown> | null; present: boolean } {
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
