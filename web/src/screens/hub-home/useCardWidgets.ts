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
// draw every such widget at once as they start listening. Behind the placeholders the mounts go
// in slices of a time budget, each a task of its own, as synchronous draws: a click waits for
// one slice at most while dozens mount. Once the cards show, the widgets still waiting mount
// together in the next task: every frame drawn between two slices there would draw the cards
// again, and the hub would be complete only frames later. (Transitions starve here: every
// widget arriving would start the hub's unfinished draw over.)
//
// The slices follow one another at once instead of one a frame. Behind the placeholders the
// cards draw nothing, so a frame there would only be waited for; and in the desktop window's
// web view every frame that draws new cards takes a large part of a second, so each mount left
// for a later frame (or an answer asked for by it) brings one more of those frames before the
// hub is complete. Mounted back to back, the widgets and most of their first answers are there
// for the frame that first shows the cards.
//
// The budget is long enough for a full hub's mounts to fit in one slice or two. A frame between
// two slices shows the same placeholders, yet in the desktop window's web view it takes tens of
// milliseconds of the page's time after a slice, which the mounts then lack before the
// placeholders end: with short slices a third of the widgets were still waiting when the cards
// showed, and drew only a frame later.
//
// The frame that first shows the cards is the first to style and lay out each widget in them,
// and in the desktop window's web view that costs about two milliseconds a card: with a full hub
// it was most of that frame. So that frame draws the content of the cards in view alone
// (`staged`), and the task after it lets the rest show, a frame later, before anyone can scroll
// to them. Every widget is mounted all the same.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { flushSync } from 'react-dom';
import { preloadWidget } from '../../widgets/lazyWidget';
import { widgetRegistry } from '../../widgets/registry';

/**
 * Time one slice of mounts behind the placeholders takes at most; a slice mounts at least one
 * widget, and the mounts stop where the placeholders end, so that the cards show on time.
 */
export const CARD_MOUNT_SLICE_MS = 200;

/** Which cards may draw their widget: those whose module has arrived (or failed to, so that the card shows the crash form). */
export interface CardMounts {
  has(id: string): boolean;
  /** The card of `id` listening for its widget's mount. */
  subscribe(id: string, listener: () => void): () => void;
}

/** Whether the card of `id` draws its widget yet; a mounted widget stays mounted. */
export function useCardMounted(mounts: CardMounts, id: string): boolean {
  const subscribe = useCallback((listener: () => void) => mounts.subscribe(id, listener), [mounts, id]);
  return useSyncExternalStore(subscribe, () => mounts.has(id));
}

interface Schedule {
  order: readonly string[];
  requested: Set<string>;
  ready: Set<string>;
  mounted: Set<string>;
  /** Each card's listeners, by widget id. */
  listeners: Map<string, Set<() => void>>;
  mounts: CardMounts;
  live: boolean;
  loading: boolean;
  /** When the placeholders end (`performance.now()` time). */
  revealAt: number;
  cancel: (() => void) | null;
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
    },
    live: false,
    loading: true,
    revealAt: Infinity,
    cancel: null,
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

function schedule(s: Schedule): void {
  if (s.cancel || !s.live || nextWaiting(s) === undefined) return;
  const timer = setTimeout(() => {
    s.cancel = null;
    const start = performance.now();
    const budget = s.loading ? Math.min(CARD_MOUNT_SLICE_MS, s.revealAt - start) : Infinity;
    // Past the placeholders' end, nothing more behind them: their end schedules the rest.
    if (budget <= 0) return;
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
 * building them in the same render would hold back the placeholders' own first frame); whether
 * only the cards in view are to draw their content yet (`staged`: until the frame that first
 * shows the cards is over); and the cards' `mounts`.
 */
export function useCardWidgets(order: readonly string[], loadingMs: number) {
  const [loading, setLoading] = useState(true);
  const [built, setBuilt] = useState(false);
  const [staged, setStaged] = useState(true);
  const ref = useRef<Schedule | null>(null);
  ref.current ??= createSchedule();
  const s = ref.current;
  s.order = order;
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
    };
  }, [s, cardsBuilt]);

  useEffect(() => {
    s.revealAt = performance.now() + loadingMs;
    let cancelStage: (() => void) | null = null;
    // Drawn in the timer's own task; the widgets still waiting mount from the next one.
    const t = setTimeout(() => {
      s.loading = false;
      flushSync(() => setLoading(false));
      schedule(s);
      // The frame that first shows the cards draws those in view; the task after it, the rest.
      cancelStage = nextFrame(() => {
        const after = setTimeout(() => flushSync(() => setStaged(false)), 0);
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

  return { loading, built: cardsBuilt, staged, mounts: s.mounts };
}
