import { useCallback, useEffect, useRef, useState } from 'react';
import { onStoresFlush } from '../../stores/persistence';
import { isRecord, type PartReader } from './read';

/** A stored JSON value, or `fallback` when it is missing, unreadable or fails `check`. */
export function readJson<T>(key: string, fallback: T, check?: (value: unknown) => value is T): T {
  try {
    const raw = window.localStorage.getItem(key);
    if (raw === null) return fallback;
    const value: unknown = JSON.parse(raw);
    if (check && !check(value)) return fallback;
    return value as T;
  } catch {
    return fallback;
  }
}

type WriteListener = (source: symbol | undefined) => void;

// Mounts of one key on one page (a hub card and the runtime panel) hear each other's writes,
// so neither overwrites the other's edits with its stale copy.
const writeListeners = new Map<string, Set<WriteListener>>();

/**
 * Stores `value` as JSON and tells the other mounts of `key` on this page; a refused write
 * (quota, privacy mode) is ignored and announced to no one. `source` names the writer, whose
 * own listener is not called. Gives whether the value was stored.
 */
export function writeJson(key: string, value: unknown, source?: symbol): boolean {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // The widget keeps working from memory.
    return false;
  }
  for (const listener of [...(writeListeners.get(key) ?? [])]) listener(source);
  return true;
}

/** Calls `listener` after every stored write of `key` on this page; gives the unsubscribe. */
export function onJsonWrite(key: string, listener: WriteListener): () => void {
  let set = writeListeners.get(key);
  if (!set) {
    set = new Set();
    writeListeners.set(key, set);
  }
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0) writeListeners.delete(key);
  };
}

/** Where a stored value's unreadable parts are kept, beside the value itself. */
export const setAsideKey = (key: string): string => `${key}:set-aside`;

interface SetAside {
  value: unknown;
  setAsideAt: number;
}

const readSetAside = (key: string): SetAside[] => {
  const kept = readJson<unknown>(setAsideKey(key), []);
  return Array.isArray(kept) ? kept.filter((e): e is SetAside => isRecord(e) && 'value' in e) : [];
};

/** How many parts of `key` were set aside so far. */
export const setAsideCount = (key: string): number => readSetAside(key).length;

/**
 * Keeps `parts` under the key's set-aside key, each once however often it is read, so that a
 * later write of the readable rest loses nothing. Gives whether they are all kept.
 */
function setAside(key: string, parts: unknown[]): boolean {
  if (parts.length === 0) return true;
  const kept = readSetAside(key);
  const known = new Set(kept.map((e) => JSON.stringify(e.value)));
  const fresh = parts.filter((p) => !known.has(JSON.stringify(p)));
  if (fresh.length === 0) return true;
  const at = Date.now();
  return writeJson(setAsideKey(key), [...kept, ...fresh.map((value) => ({ value, setAsideAt: at }))]);
}

/** A stored value as read: `lossless` when it is exactly what was stored (or nothing was). */
interface StoredRead<T> {
  value: T;
  lossless: boolean;
}

/**
 * Reads `key` part by part: the readable parts make the value, the rest is set aside. A value
 * whose outer shape is unreadable (or not JSON at all) is set aside whole and gives `fallback`.
 */
function readStored<T>(key: string, fallback: T, check?: StoredCheck<T>): StoredRead<T> {
  let raw: string | null;
  try {
    raw = window.localStorage.getItem(key);
  } catch {
    return { value: fallback, lossless: false };
  }
  if (raw === null) return { value: fallback, lossless: true };
  let stored: unknown;
  try {
    stored = JSON.parse(raw);
  } catch {
    setAside(key, [raw]);
    return { value: fallback, lossless: false };
  }
  if (!check) return { value: stored as T, lossless: true };
  const checked = check(stored);
  if (checked === true) return { value: stored as T, lossless: true };
  if (checked === false || checked === null) {
    setAside(key, [stored]);
    return { value: fallback, lossless: false };
  }
  setAside(key, checked.unread);
  return { value: checked.value, lossless: checked.unread.length === 0 };
}

/** A whole-value test, or a reader that keeps the readable parts of a value (`readItems`). */
export type StoredCheck<T> = ((value: unknown) => value is T) | PartReader<T>;

export interface StoredOptions<T> {
  /** Applied to every value read (a stored running timer comes back paused). */
  onRead?: (value: T) => T;
  /** Write the value back once right after mounting, when it was read whole. */
  writeAtMount?: boolean;
  /** Applied to the value read again after another mount's write (a change still pending on top). */
  onReload?: (fresh: T) => T;
}

/**
 * `write` false keeps the change in memory (the caller writes later with `flush`); a function
 * gives the part of the value to store (the rest lasts while mounted).
 */
export type StoredSetter<T> = (next: T | ((current: T) => T), options?: { write?: boolean | ((value: T) => unknown) }) => void;

/**
 * A widget's stored value: read at mount, written whole after every change (unless `write`
 * is false: the caller writes later with `flush`), and read again when another mount on the
 * page writes the key. Parts that `check` cannot read are set aside under `setAsideKey(key)`
 * before anything is written, and never written over; the fourth item is how many are kept so.
 */
export function useStoredJson<T>(
  key: string,
  fallback: () => T,
  check?: StoredCheck<T>,
  options: StoredOptions<T> = {},
): [T, StoredSetter<T>, () => void, number] {
  const opts = useRef(options);
  opts.current = options;
  const read = useCallback(() => {
    const got = readStored(key, fallback(), check);
    return { ...got, value: opts.current.onRead ? opts.current.onRead(got.value) : got.value };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const [value, setValue] = useState<T>(() => read().value);
  const [asideCount, setAsideShown] = useState(() => setAsideCount(key));
  const current = useRef(value);
  const me = useRef(Symbol(key));
  const keyRef = useRef(key);

  if (keyRef.current !== key) {
    keyRef.current = key;
    current.current = read().value;
  }

  const set = useCallback<StoredSetter<T>>(
    (next, o) => {
      const resolved = typeof next === 'function' ? (next as (c: T) => T)(current.current) : next;
      current.current = resolved;
      setValue(resolved);
      const write = o?.write ?? true;
      if (write === true) writeJson(keyRef.current, resolved, me.current);
      else if (typeof write === 'function') writeJson(keyRef.current, write(resolved), me.current);
    },
    [],
  );
  const flush = useCallback(() => {
    writeJson(keyRef.current, current.current, me.current);
  }, []);

  useEffect(() => {
    const fresh = read();
    current.current = fresh.value;
    setValue(fresh.value);
    setAsideShown(setAsideCount(key));
    // A value read with loss stays as stored until the user changes something.
    if (opts.current.writeAtMount && fresh.lossless) writeJson(key, fresh.value, me.current);
    return onJsonWrite(key, (source) => {
      if (source === me.current) return;
      let reloaded = read().value;
      if (opts.current.onReload) reloaded = opts.current.onReload(reloaded);
      current.current = reloaded;
      setValue(reloaded);
      setAsideShown(setAsideCount(key));
    });
  }, [key, read]);

  return [value, set, flush, asideCount];
}

/**
 * Runs `write` (a widget's waiting write) when the page is hidden or closed, and on lock and
 * sign-out, as the stores write theirs: an edit still inside its typing delay is not lost.
 */
export function useWriteOnLeave(write: () => void): void {
  const ref = useRef(write);
  ref.current = write;
  useEffect(() => onStoresFlush(() => ref.current()), []);
}
