// When the hub's cards get their widgets. The screen shows its placeholders for its first
// `loadingMs`, and that time is put to use: every card's widget module is asked for in the
// screen's first render, and each widget is mounted (out of sight, behind the placeholders) as
// soon as its module has arrived, so the cards come with their widgets, most of them with their
// first answers too.
//
// The first render, not an effect: React holds a screen's first commit back for a while after
// its module's placeholder showed, and the modules are fetched in that time instead of after it.
//
// Which widgets are mounted is kept outside React state and read by each card alone, so one
// more widget draws its own card, not the hub with every card in it. The mounts go a few per
// frame, within a time budget, as synchronous draws: the placeholders keep drawing and a click
// still answers while dozens mount. (Transitions starve here: every widget arriving would start
// the hub's unfinished draw over.)
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { flushSync } from 'react-dom';
import { preloadWidget } from '../../widgets/lazyWidget';
import { widgetRegistry } from '../../widgets/registry';

/**
 * Time per frame spent mounting widgets, while the placeholders show and after; at least one
 * widget is mounted per frame, except that behind the placeholders the mounts stop where the
 * placeholders end. Behind them there is nothing else to draw: with the frame's own few
 * milliseconds, a frame of mounts there ends within three frame intervals at 60 Hz, and none
 * of those intervals passes idle.
 */
export const CARD_MOUNT_BUDGET_LOADING_MS = 46;
export const CARD_MOUNT_BUDGET_MS = 12;

/** Which cards may draw their widget: those whose module has arrived (or failed to, so that the card shows the crash form). */
export interface CardMounts {
  has(id: string): boolean;
  subscribe(listener: () => void): () => void;
}

/** Whether the card of `id` draws its widget yet; a mounted widget stays mounted. */
export function useCardMounted(mounts: CardMounts, id: string): boolean {
  return useSyncExternalStore(mounts.subscribe, () => mounts.has(id));
}

interface Schedule {
  order: readonly string[];
  requested: Set<string>;
  ready: Set<string>;
  mounted: Set<string>;
  listeners: Set<() => void>;
  mounts: CardMounts;
  live: boolean;
  loading: boolean;
  /** When the placeholders end (`performance.now()` time). */
  revealAt: number;
  cancel: (() => void) | null;
}

function createSchedule(): Schedule {
  const mounted = new Set<string>();
  const listeners = new Set<() => void>();
  return {
    order: [],
    requested: new Set(),
    ready: new Set(),
    mounted,
    listeners,
    mounts: {
      has: (id) => mounted.has(id),
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    },
    live: false,
    loading: true,
    revealAt: Infinity,
    cancel: null,
  };
}

/**
 * How long the mounts wait for a frame before they go on without one, once the cards show. A
 * page not shown draws none, and the desktop window's web view, while it draws dozens of new
 * cards, delivers its frame callbacks hundreds of milliseconds apart even with its page idle:
 * paced on those frames alone, the cards would mount a few a second.
 */
export const FRAME_WAIT_MS = 16;
/**
 * The same behind the placeholders (and for building the cards there). Every widget mounted
 * there is drawn in the frame that first shows the cards: with the shorter wait, the desktop
 * window put so many into that frame that the cards showed up to half a second later.
 */
export const FRAME_WAIT_LOADING_MS = 100;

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

const nextWaiting = (s: Schedule) => s.order.find((id) => s.ready.has(id) && !s.mounted.has(id));

function schedule(s: Schedule): void {
  if (s.cancel || !s.live || nextWaiting(s) === undefined) return;
  s.cancel = nextFrame(() => {
    s.cancel = null;
    const start = performance.now();
    // Behind the placeholders the mounts stop where the placeholders end, so that the cards are
    // shown on time; the frames until then mount nothing and wait for it.
    const budget = s.loading ? Math.min(CARD_MOUNT_BUDGET_LOADING_MS, s.revealAt - start) : CARD_MOUNT_BUDGET_MS;
    if (budget <= 0) {
      schedule(s);
      return;
    }
    for (let id = nextWaiting(s); id !== undefined; id = nextWaiting(s)) {
      s.mounted.add(id);
      // Drawn now, card by card, so that the budget counts what the widgets took.
      flushSync(() => {
        for (const listener of [...s.listeners]) listener();
      });
      if (performance.now() - start >= budget) break;
    }
    schedule(s);
  }, s.loading ? FRAME_WAIT_LOADING_MS : FRAME_WAIT_MS);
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
 * cards' `mounts`.
 */
export function useCardWidgets(order: readonly string[], loadingMs: number) {
  const [loading, setLoading] = useState(true);
  const [built, setBuilt] = useState(false);
  const ref = useRef<Schedule | null>(null);
  ref.current ??= createSchedule();
  const s = ref.current;
  s.order = order;
  s.loading = loading;
  for (const id of order) request(s, id);

  // Widgets mount once there are cards to draw them: before, a mount would draw nothing, the
  // budget would count nothing, and the cards would come with every arrived widget in one draw.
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
    // Drawn in the timer's own task, ahead of the next frame's mounts.
    const t = setTimeout(() => flushSync(() => setLoading(false)), loadingMs);
    const cancel = nextFrame(() => setBuilt(true), FRAME_WAIT_LOADING_MS);
    return () => {
      clearTimeout(t);
      cancel();
    };
  }, [s, loadingMs]);

  return { loading, built: cardsBuilt, mounts: s.mounts };
}
