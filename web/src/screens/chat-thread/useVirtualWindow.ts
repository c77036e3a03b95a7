// Which items of a long list to draw: those in the visible part of the scroller plus a margin.
// Heights are measured as items are drawn and estimated until then. While the view is at the
// end it stays there as heights become known; elsewhere, an item above the view that turns out
// taller or shorter moves the scroll position by the difference, so what the user looks at
// stays still (WebKit has no scroll anchoring of its own).
// "At the end" is the reader's choice: it holds from a scroll that reached the end (or a call of
// `scrollToEnd`) until the reader scrolls back up, so content that grows below, or a smooth
// scroll still on its way down, does not count as the reader leaving the end.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { itemAt } from './threadItems';

export const VIRTUAL_FROM = 200;
const OVERSCAN_PX = 240;
const FIRST_DRAW = 40;

export interface VirtualWindow {
  /** Null: draw every item (short lists, or no layout to measure). */
  range: { start: number; end: number; top: number; bottom: number } | null;
  measureRef: (index: number, key: string) => (el: HTMLElement | null) => void;
  scrollToEnd: (behavior: ScrollBehavior) => void;
  /** Whether the reader was at the end when the scroller last moved. */
  isAtEnd: () => boolean;
}

/** Within this distance of the bottom the view counts as at the end. */
export const AT_END_PX = 16;

export function useVirtualWindow(scroller: RefObject<HTMLElement | null>, keys: readonly string[], estimate: (index: number) => number): VirtualWindow {
  const heights = useRef(new Map<string, number>());
  const elements = useRef(new Map<string, { node: HTMLElement; index: number }>());
  const atEnd = useRef(true);
  const ownScroll = useRef<number | null>(null);
  const lastTop = useRef(0);
  // Null until the scroller was first read: a long list then draws only its end.
  const [view, setView] = useState<{ top: number; height: number } | null>(null);
  const [version, setVersion] = useState(0);
  const long = keys.length > VIRTUAL_FROM;
  const virtual = long && (view === null || view.height > 0);

  // Offsets change only with the list or a measurement, not with every scrolled frame.
  const { tops, total } = useMemo(() => {
    const out: number[] = new Array(keys.length);
    let sum = 0;
    for (let i = 0; i < keys.length; i += 1) {
      out[i] = sum;
      sum += heights.current.get(keys[i]) ?? estimate(i);
    }
    return { tops: out, total: sum };
  }, [keys, estimate, version]);

  const setTop = useCallback((el: HTMLElement, top: number) => {
    el.scrollTop = top;
    ownScroll.current = el.scrollTop;
  }, []);

  const read = useCallback(() => {
    const el = scroller.current;
    if (el) setView((v) => (v && v.top === el.scrollTop && v.height === el.clientHeight ? v : { top: el.scrollTop, height: el.clientHeight }));
  }, [scroller]);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return undefined;
    let frame = 0;
    const onScroll = () => {
      const mine = ownScroll.current !== null && Math.abs(el.scrollTop - ownScroll.current) < 2;
      if (!mine) {
        ownScroll.current = null;
        if (el.scrollHeight - el.scrollTop - el.clientHeight <= AT_END_PX) atEnd.current = true;
        else if (el.scrollTop < lastTop.current - 1) atEnd.current = false;
      }
      lastTop.current = el.scrollTop;
      if (!frame)
        frame = requestAnimationFrame(() => {
          frame = 0;
          read();
        });
    };
    read();
    el.addEventListener('scroll', onScroll, { passive: true });
    const resize = typeof ResizeObserver === 'function' ? new ResizeObserver(onScroll) : null;
    resize?.observe(el);
    return () => {
      el.removeEventListener('scroll', onScroll);
      resize?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [scroller, read]);

  // After each draw: record the heights of the drawn items and keep the view where it was.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || !virtual) return;
    const anchor = itemAt(tops, el.scrollTop);
    let shiftAbove = 0;
    let changed = false;
    for (const [key, { node, index }] of elements.current) {
      if (keys[index] !== key) continue;
      const h = node.offsetHeight;
      const old = heights.current.get(key) ?? estimate(index);
      if (h === old) continue;
      heights.current.set(key, h);
      changed = true;
      if (index < anchor) shiftAbove += h - old;
    }
    if (atEnd.current) setTop(el, el.scrollHeight);
    else if (shiftAbove !== 0) setTop(el, el.scrollTop + shiftAbove);
    if (changed) setVersion((n) => n + 1);
  });

  const measureRef = useCallback(
    (index: number, key: string) => (node: HTMLElement | null) => {
      if (node) elements.current.set(key, { node, index });
      else if (elements.current.get(key)?.index === index) elements.current.delete(key);
    },
    [],
  );

  const scrollToEnd = useCallback(
    (behavior: ScrollBehavior) => {
      const el = scroller.current;
      if (!el) return;
      atEnd.current = true;
      if (behavior === 'smooth' && typeof el.scrollTo === 'function') el.scrollTo({ top: el.scrollHeight, behavior });
      else setTop(el, el.scrollHeight);
      read();
    },
    [scroller, read, setTop],
  );

  const isAtEnd = useCallback(() => atEnd.current, []);

  if (!virtual) return { range: null, measureRef, scrollToEnd, isAtEnd };
  if (view === null) {
    const start = Math.max(0, keys.length - FIRST_DRAW);
    return { range: { start, end: keys.length, top: tops[start], bottom: 0 }, measureRef, scrollToEnd, isAtEnd };
  }
  const top = atEnd.current ? Math.max(0, total - view.height) : view.top;
  const start = itemAt(tops, Math.max(0, top - OVERSCAN_PX));
  const end = itemAt(tops, top + view.height + OVERSCAN_PX) + 1;
  return { range: { start, end, top: tops[start], bottom: total - (end < keys.length ? tops[end] : total) }, measureRef, scrollToEnd, isAtEnd };
}
