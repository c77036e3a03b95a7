import { useCallback, useEffect, useRef, useState } from 'react';
import { onStoresFlush } from '../../stores/persistence';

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

export interface StoredOptions<T> {
  /** Applied to every value read (a stored running timer comes back paused). */
  onRead?: (value: T) => T;
  /** Write the value back once right after mounting, unchanged. */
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
 * page writes the key.
 */
export function useStoredJson<T>(
  key: string,
  fallback: () => T,
  check?: (value: unknown) => value is T,
  options: StoredOptions<T> = {},
): [T, StoredSetter<T>, () => void] {
  const opts = useRef(options);
  opts.current = options;
  const read = useCallback(() => {
    const value = readJson(key, fallback(), check);
    return opts.current.onRead ? opts.current.onRead(value) : value;
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const [value, setValue] = useState<T>(read);
  const current = useRef(value);
  const me = useRef(Symbol(key));
  const keyRef = useRef(key);

  if (keyRef.current !== key) {
    keyRef.current = key;
    current.current = read();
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
    current.current = fresh;
    setValue(fresh);
    if (opts.current.writeAtMount) writeJson(key, fresh, me.current);
    return onJsonWrite(key, (source) => {
      if (source === me.current) return;
      let reloaded = read();
      if (opts.current.onReload) reloaded = opts.current.onReload(reloaded);
      current.current = reloaded;
      setValue(reloaded);
    });
  }, [key, read]);

  return [value, set, flush];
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
