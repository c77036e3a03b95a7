// When the hub's cards get their widgets. The screen shows its placeholders for its first
// `loadingMs`, and that time is put to use: every card's widget module is asked for in the
// screen's first render, and each widget is mounted (out of sight, behind the placeholders) as
// soon as its module has arrived and the cards are built, so the cards come with their widgets,
// most of them with their first answers too.
//
// The first render, not an effect: React holds a screen's first commit back for a while after
// its module's placeholder showed, and the modules are fetched in that time instead of after it.
//
// Which widgets are mounted is kept outside React state and read by each card alone, so one
// more widget draws its own card, not the hub with every card in it. A widget mounts only once
// its card listens: a mount before that would draw nothing in its slice, and the cards would
// draw every such widget at once as they start listening. The mounts go in slices of a time
// budget, each a task of its own, as synchronous draws, behind the placeholders and after them
// alike. (Transitions starve here: every widget arriving would start the hub's unfinished draw
// over.)
//
// The slices follow one another in timer tasks, and the page draws its frames between them.
// A slice takes half the longest interval between two frames the page drew while no slice ran
// (within CARD_MOUNT_SLICE_MIN_MS and CARD_MOUNT_SLICE_MS): the mounts then stretch no frame
// far past the page's own, yet take a fair part of the time. In Chromium that is some 15 ms;
// one slice of 200 ms was that long a frame, seven times the empty hub's longest. In the desktop
// window's web view, whose frames take far longer, the slices are longer too.
//
// The frame that first shows the cards is the first to style and lay out each widget in them,
// and in the desktop window's web view that costs about two milliseconds a card: with a full hub
// it was most of that frame. So that frame draws the content of the cards in view alone
// (`CardMounts.deferred`), with no mount between the placeholders' end and it; the task after
// it lets the rest show, a frame later, before anyone can scroll to them, and the widgets still
// waiting go on mounting. Every widget is mounted all the same.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { flushSync } from 'react-dom';
import { preloadWidget } from '../../widgets/lazyWidget';
import { widgetRegistry } from '../../widgets/registry';

/**
 * Time one slice of mounts takes at most; a slice mounts at least one widget, and the mounts
 * behind the placeholders stop where they end, so that the cards show on time.
 */
export const CARD_MOUNT_SLICE_MS = 200;
/** Time one slice of mounts takes at least, however short the page's frames. */
export const CARD_MOUNT_SLICE_MIN_MS = 12;

/** Which cards may draw their widget: those whose module has arrived (or failed to, so that the card shows the crash form). */
export interface CardMounts {
  has(id: string): boolean;
  /** The card of `id` listening for its widget's mount. */
  subscribe(id: string, listener: () => void): () => void;
  /** Whether the card's content waits for the frame after the one that first shows the cards (it is out of view then). */
  deferred(id: string): boolean;
  subscribeDeferred(id: string, listener: () => void): () => void;
}

/** Whether the card of `id` draws its widget yet; a mounted widget stays mounted. */
export function useCardMounted(mounts: CardMounts, id: string): boolean {
  const subscribe = useCallback((listener: () => void) => mounts.subscribe(id, listener), [mounts, id]);
  return useSyncExternalStore(subscribe, () => mounts.has(id));
}

/** Whether the card of `id` holds its content back yet (see `CardMounts.deferred`). */
export function useCardDeferred(mounts: CardMounts, id: string): boolean {
  const subscribe = useCallback((listener: () => void) => mounts.subscribeDeferred(id, listener), [mounts, id]);
  return useSyncExternalStore(subscribe, () => mounts.deferred(id));
}

interface Schedule {
  order: readonly string[];
  requested: Set<string>;
  ready: Set<string>;
  mounted: Set<string>;
  /** Each card's listeners, by widget id. */
  listeners: Map<string, Set<() => void>>;
  /** The cards in view as they first show, while the rest hold their content back (null: none held back). */
  inView: ReadonlySet<string> | null;
  staged: boolean;
  stageListeners: Set<() => void>;
  mounts: CardMounts;
  live: boolean;
  loading: boolean;
  /** When the placeholders end (`performance.now()` time). */
  revealAt: number;
  /** From the placeholders' end to the frame that first shows the cards: no mounts. */
  holding: boolean;
  cancel: (() => void) | null;
  /** The longest interval between two of the page's frames with no slice in it, and the watch on them. */
  frames: { longest: number; last: number | null; sliced: boolean; watch: number | null };
}

function createSchedule(): Schedule {
  const s: Schedule = {
    order: [],
    requested: new Set(),
    ready: new Set(),
    mounted: new Set(),
    listeners: new Map(),
    mounts: {
      has: (id) => s.mounted.has(id),
      subscribe(id, listener) {
        const card = s.listeners.get(id) ?? new Set();
        card.add(listener);
        s.listeners.set(id, card);
        schedule(s);
        return () => {
          card.delete(listener);
          if (card.size === 0 && s.listeners.get(id) === card) s.listeners.delete(id);
        };
      },
      deferred: (id) => s.staged && s.inView !== null && !s.inView.has(id),
      subscribeDeferred(_id, listener) {
        if (!s.staged) return () => {};
        s.stageListeners.add(listener);
        return () => s.stageListeners.delete(listener);
      },
    },
    inView: null,
    staged: true,
    stageListeners: new Set(),
    live: false,
    loading: true,
    revealAt: Infinity,
    holding: false,
    cancel: null,
    frames: { longest: 0, last: null, sliced: false, watch: null },
  };
  return s;
}

/**
 * How long a wait for the next frame lasts before it goes on without one (a page not shown
 * draws none): building the cards after the placeholders' first frame, and ending the staging
 * after the first frame with cards.
 */
export const BUILD_WAIT_MS = 100;

// A frame's callback, or a timer `waitMs` later, whichever is first.
function nextFrame(run: () => void, waitMs: number): () => void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    run();
  };
  const frame = requestAnimationFrame(once);
  const timer = setTimeout(once, waitMs);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

const nextWaiting = (s: Schedule) => s.order.find((id) => s.ready.has(id) && !s.mounted.has(id) && s.listeners.has(id));

// The page's own frames, while widgets wait to mount: a slice takes half the longest of them.
function watchFrames(s: Schedule): void {
  const f = s.frames;
  if (f.watch !== null || !s.live) return;
  const tick = (now: number) => {
    f.watch = null;
    if (f.last !== null && !f.sliced) f.longest = Math.max(f.longest, now - f.last);
    f.last = now;
    f.sliced = false;
    if (s.live && (s.loading || s.staged || nextWaiting(s) !== undefined)) f.watch = requestAnimationFrame(tick);
  };
  f.watch = requestAnimationFrame(tick);
}

function stopWatchingFrames(s: Schedule): void {
  if (s.frames.watch !== null) cancelAnimationFrame(s.frames.watch);
  s.frames.watch = null;
  s.frames.last = null;
}

const sliceBudget = (s: Schedule) => Math.min(CARD_MOUNT_SLICE_MS, Math.max(CARD_MOUNT_SLICE_MIN_MS, s.frames.longest / 2));

function schedule(s: Schedule): void {
  if (s.cancel || !s.live || s.holding || nextWaiting(s) === undefined) return;
  watchFrames(s);
  const timer = setTimeout(() => {
    s.cancel = null;
    const start = performance.now();
    const budget = s.loading ? Math.min(sliceBudget(s), s.revealAt - start) : sliceBudget(s);
    // Past the placeholders' end, nothing more behind them: their end schedules the rest.
    if (budget <= 0) return;
    s.frames.sliced = true;
    for (let id = nextWaiting(s); id !== undefined; id = nextWaiting(s)) {
      s.mounted.add(id);
      // Drawn now, card by card, so that the budget counts what the widgets took.
      flushSync(() => {
        for (const listener of [...(s.listeners.get(id) ?? [])]) listener();
      });
      if (performance.now() - start >= budget) break;
    }
    schedule(s);
  }, 0);
  s.cancel = () => clearTimeout(timer);
}

function request(s: Schedule, id: string): void {
  if (s.requested.has(id)) return;
  s.requested.add(id);
  const reg = widgetRegistry.get(id);
  if (!reg) return;
  void preloadWidget(reg).then(() => {
    s.ready.add(id);
    schedule(s);
  });
}

/**
 * `order`: the card ids in the order they are laid out. Returns whether the placeholders still
 * show; whether the cards are to be built yet (from the frame after the placeholders' first:
 * building them in the same render would hold back the placeholders' own first frame); and the
 * cards' `mounts`. `inView`: the cards in view as the cards first show; only they draw their
 * content until the frame that first shows the cards is over (`CardMounts.deferred`).
 */
export function useCardWidgets(order: readonly string[], loadingMs: number, inView: ReadonlySet<string> | null = null) {
  const [loading, setLoading] = useState(true);
  const [built, setBuilt] = useState(false);
  const ref = useRef<Schedule | null>(null);
  ref.current ??= createSchedule();
  const s = ref.current;
  s.order = order;
  if (s.staged) s.inView = inView;
  s.loading = loading;
  for (const id of order) request(s, id);

  // Widgets mount once there are cards to draw them (each card listening, as above).
  const cardsBuilt = built || !loading;
  useEffect(() => {
    if (!cardsBuilt) return;
    s.live = true;
    schedule(s);
    return () => {
      s.live = false;
      s.cancel?.();
      s.cancel = null;
      stopWatchingFrames(s);
    };
  }, [s, cardsBuilt]);

  useEffect(() => {
    s.revealAt = performance.now() + loadingMs;
    let cancelStage: (() => void) | null = null;
    // Drawn in the timer's own task; the widgets still waiting mount from the next one.
    const t = setTimeout(() => {
      s.loading = false;
      s.holding = true;
      flushSync(() => setLoading(false));
      // The frame that first shows the cards draws those in view, with nothing more mounted
      // before it; the task after it, the rest of the cards, and the widgets still waiting.
      cancelStage = nextFrame(() => {
        const after = setTimeout(() => {
          s.holding = false;
          s.staged = false;
          // The held-back cards' contents alone are drawn, not the hub.
          flushSync(() => {
            for (const listener of [...s.stageListeners]) listener();
          });
          s.stageListeners.clear();
          schedule(s);
        }, 0);
        cancelStage = () => clearTimeout(after);
      }, BUILD_WAIT_MS);
    }, loadingMs);
    const cancel = nextFrame(() => setBuilt(true), BUILD_WAIT_MS);
    return () => {
      clearTimeout(t);
      cancel();
      cancelStage?.();
    };
  }, [s, loadingMs]);

  return { loading, built: cardsBuilt, mounts: s.mounts };
}
