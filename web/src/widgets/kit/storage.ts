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

/** Stores `value` as JSON; a refused write (quota, privacy mode) is ignored. */
export function writeJson(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // The widget keeps working from memory.
  }
}
