import type { PersistOptions, PersistStorage, StorageValue } from 'zustand/middleware';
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
let flushTimer: ReturnType<typeof setTimeout> | null = null;
let flushFrame: number | null = null;

function writeNow(storage: Storage | null, key: string, value: StorageValue<unknown>): void {
  try {
    if (!storage) throw new Error('local storage is unavailable');
    storage.setItem(key, JSON.stringify({ state: value.state, version: value.version }));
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
 */
export function persistOptions<T, P extends Partial<T>>(name: string, readers: FieldReaders<P>, partialize: (s: T) => P): PersistOptions<T, P> {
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
