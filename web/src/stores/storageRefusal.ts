// A write that the browser refuses (quota, private mode) must not pass silently: the stores keep
// working in memory and the user is told once per page that changes will not survive a restart.
type RefusalListener = () => void;
const refusalListeners = new Set<RefusalListener>();
let refusalPending = false;
let refusalDelivered = false;

/** Logs a refused write and tells the listeners, once per page. */
export function reportRefusedWrite(key: string, cause: unknown): void {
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
