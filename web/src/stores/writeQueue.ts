// Writes are coalesced: a change only records the newest value of its key, and the stores'
// writers write at most once per animation frame or 100 ms, whichever comes first. The frame's
// write comes after that frame is drawn, not in it: a message shows without waiting for its own
// write.
// Serialising the whole chat list on every message made each change cost as much as the list is long.
export const WRITE_DELAY_MS = 100;

/** A store's storage: writes what waits on `flush`; `written` resolves once its writes so far are done. */
export interface Writer {
  flush(): void;
  written(): Promise<void>;
}

const writers = new Set<Writer>();
let flushTimer: ReturnType<typeof setTimeout> | null = null;
let flushFrame: number | null = null;

/** Adds a storage to those written together. */
export function addWriter(writer: Writer): void {
  writers.add(writer);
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
  for (const writer of writers) writer.flush();
}

// After the frame, the write waits for what is already queued to run first where the engine
// ranks tasks (a receipt that came in during the frame updates its tick before the write of the
// message); the 100 ms timer still bounds it. A write made before the task runs (page hide,
// lock, the timer) leaves nothing for it: it writes only while a write is still due.
type Scheduler = { postTask(task: () => void, options: { priority: 'background' }): Promise<unknown> };
function afterQueued(task: () => void): void {
  const scheduler = (globalThis as { scheduler?: Scheduler }).scheduler;
  if (typeof scheduler?.postTask === 'function') void scheduler.postTask(task, { priority: 'background' }).catch(() => undefined);
  else setTimeout(task, 0);
}

/** Has the writers write within a frame or `WRITE_DELAY_MS`. */
export function scheduleFlush(): void {
  if (flushTimer !== null) return;
  flushTimer = setTimeout(flushStores, WRITE_DELAY_MS);
  if (typeof requestAnimationFrame === 'function')
    flushFrame = requestAnimationFrame(() => {
      flushFrame = null;
      afterQueued(() => {
        if (flushTimer !== null) flushStores();
      });
    });
}

// A normal close (or the window going to the background, after which it may be killed without
// another event) must not lose the last change.
if (typeof window !== 'undefined') {
  window.addEventListener('pagehide', flushStores);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushStores();
  });
}

/** For tests and benchmarks: resolves once every write started so far has finished. */
export async function storesWritten(): Promise<void> {
  flushStores();
  await Promise.all([...writers].map((w) => w.written()));
}
