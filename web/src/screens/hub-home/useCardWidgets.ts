// When the hub's cards get their widgets. The screen shows its placeholders for its first
// `loadingMs`, and that time is put to use: from its first frame on, every card's widget
// module is fetched, in card order, and each widget is mounted (out of sight, behind the
// placeholders) as soon as its module has arrived, so the cards come with their widgets, most
// of them with their first answers too. The mounts go in small batches, a batch per frame, as
// transitions: the placeholders keep drawing and a click still answers while dozens mount.
import { startTransition, useEffect, useRef, useState } from 'react';
import { preloadWidget } from '../../widgets/lazyWidget';
import { widgetRegistry } from '../../widgets/registry';

/** Widgets mounted per frame. */
export const CARD_WIDGETS_PER_FRAME = 8;

// A frame's callback, or a timer where no frame comes (a page not shown draws none), whichever
// is first: the widgets still mount in a window that is not on screen.
function nextFrame(run: () => void): () => void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    run();
  };
  const frame = requestAnimationFrame(once);
  const timer = setTimeout(once, 100);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/**
 * `order`: the card ids in the order they are laid out. Returns whether the placeholders still
 * show; whether the cards are to be built yet (from the frame after the placeholders' first:
 * building them in the same render would hold back the placeholders' own first frame); and
 * the ids whose widgets are mounted: those whose module has arrived (or failed to, so that the
 * card shows the crash form). A mounted widget stays mounted.
 */
export function useCardWidgets(order: readonly string[], loadingMs: number) {
  const [loading, setLoading] = useState(true);
  const [built, setBuilt] = useState(false);
  const [mounted, setMounted] = useState<ReadonlySet<string>>(() => new Set());
  const state = useRef({ ready: new Set<string>(), mounted: new Set<string>(), order, cancel: null as (() => void) | null });
  state.current.order = order;

  const key = order.join(' ');
  useEffect(() => {
    const s = state.current;
    const waiting = () => s.order.some((id) => s.ready.has(id) && !s.mounted.has(id));
    const schedule = () => {
      if (s.cancel || !waiting()) return;
      s.cancel = nextFrame(() => {
        s.cancel = null;
        let added = 0;
        for (const id of s.order) {
          if (added >= CARD_WIDGETS_PER_FRAME) break;
          if (s.ready.has(id) && !s.mounted.has(id)) {
            s.mounted.add(id);
            added += 1;
          }
        }
        const next = new Set(s.mounted);
        startTransition(() => setMounted(next));
        schedule();
      });
    };
    let live = true;
    // From the next frame: starting dozens of fetches in this one would hold back the frame
    // that first shows the placeholders.
    const cancelStart = nextFrame(() => {
      for (const id of key.split(' ')) {
        const reg = widgetRegistry.get(id);
        if (!reg) continue;
        void preloadWidget(reg).then(() => {
          if (!live) return;
          s.ready.add(id);
          schedule();
        });
      }
    });
    return () => {
      live = false;
      cancelStart();
      s.cancel?.();
      s.cancel = null;
    };
  }, [key]);

  useEffect(() => {
    const t = setTimeout(() => setLoading(false), loadingMs);
    const cancel = nextFrame(() => startTransition(() => setBuilt(true)));
    return () => {
      clearTimeout(t);
      cancel();
    };
  }, [loadingMs]);

  return { loading, built: built || !loading, mounted };
}
