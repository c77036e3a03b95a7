// Which items of a long list to draw: those in the visible part of the scroller plus a margin
// ahead of the reader's last move (on both sides before any move): rows already passed are not
// drawn again, so a scrolled frame draws and lays out a fifth fewer.
// Heights are measured as items are drawn and estimated until then. While the view is at the
// end it stays there as heights become known; elsewhere, an item above the view that turns out
// taller or shorter moves the scroll position by the difference, so what the user looks at
// stays still (WebKit has no scroll anchoring of its own).
// "At the end" is the reader's choice: it holds from a scroll that reached the end (or a call of
// `scrollToEnd`) until the reader scrolls back up, so content that grows below, or a smooth
// scroll still on its way down, does not count as the reader leaving the end.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { HeightIndex } from './heightIndex';

export const VIRTUAL_FROM = 200;
const OVERSCAN_PX = 240;

export interface VirtualWindow {
  /** Null: draw every item (short lists, or no layout to measure). */
  range: { start: number; end: number; top: number; bottom: number } | null;
  /** The ref of the item drawn for `key`: one callback per key, the same on every draw. */
  measureRef: (key: string) => (el: HTMLElement | null) => void;
  scrollToEnd: (behavior: ScrollBehavior) => void;
  /** Whether the reader was at the end when the scroller last moved. */
  isAtEnd: () => boolean;
}

/** Within this distance of the bottom the view counts as at the end. */
export const AT_END_PX = 16;

export function useVirtualWindow(scroller: RefObject<HTMLElement | null>, keys: readonly string[], estimate: (index: number) => number): VirtualWindow {
  // Measured heights by key outlive the list: a message keeps its height when others arrive.
  const measured = useRef(new Map<string, number>());
  const elements = useRef(new Map<string, HTMLElement>());
  const refs = useRef(new Map<string, (el: HTMLElement | null) => void>());
  const atEnd = useRef(true);
  const ownScroll = useRef<number | null>(null);
  const lastTop = useRef(0);
  // The reader's last move: -1 towards the start, 1 towards the end, 0 none yet.
  const travel = useRef(0);
  // Null until the scroller was first read: a long list then draws only its end.
  const [view, setView] = useState<{ top: number; height: number } | null>(null);
  // Counts the measurements written into `heights`, to draw again after them.
  const [, setMeasured] = useState(0);
  const long = keys.length > VIRTUAL_FROM;
  const virtual = long && (view === null || view.height > 0);

  // One height per item, estimated once per list; a measurement updates it in place, so a
  // scrolled frame neither asks the map and the estimate again nor adds up every height.
  const { heights, indexOf } = useMemo(() => {
    const sizes = new Float64Array(keys.length);
    const index = new Map<string, number>();
    for (let i = 0; i < keys.length; i += 1) {
      sizes[i] = measured.current.get(keys[i]) ?? estimate(i);
      index.set(keys[i], i);
    }
    return { heights: new HeightIndex(sizes), indexOf: index };
  }, [keys, estimate]);

  const setTop = useCallback((el: HTMLElement, top: number) => {
    el.scrollTop = top;
    ownScroll.current = el.scrollTop;
  }, []);

  // A short list draws every item whatever the view: its scrolling draws nothing again (a smooth
  // scroll to a new message would otherwise draw the list once a frame). The view is read when
  // the list becomes long.
  const longRef = useRef(long);
  longRef.current = long;
  const read = useCallback(() => {
    const el = scroller.current;
    if (el && longRef.current) setView((v) => (v && v.top === el.scrollTop && v.height === el.clientHeight ? v : { top: el.scrollTop, height: el.clientHeight }));
  }, [scroller]);
  useLayoutEffect(() => {
    if (long) read();
  }, [long, read]);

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
        if (el.scrollTop !== lastTop.current) travel.current = el.scrollTop < lastTop.current ? -1 : 1;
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
  // All reads come before the one scroll write, so the draw is laid out once here.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || !virtual) return;
    const anchor = heights.at(el.scrollTop);
    let shiftAbove = 0;
    let changed = false;
    for (const [key, node] of elements.current) {
      const index = indexOf.get(key);
      if (index === undefined) continue;
      const h = node.offsetHeight;
      const old = heights.size(index);
      if (h === old) continue;
      heights.set(index, h);
      measured.current.set(key, h);
      changed = true;
      if (index < anchor) shiftAbove += h - old;
    }
    if (atEnd.current) setTop(el, el.scrollHeight);
    else if (shiftAbove !== 0) setTop(el, el.scrollTop + shiftAbove);
    if (changed) setMeasured((n) => n + 1);
  });

  // A ref that stays the same from draw to draw: React then leaves a drawn item's ref alone
  // instead of detaching and attaching it on every draw.
  const measureRef = useCallback((key: string) => {
    let ref = refs.current.get(key);
    if (!ref) {
      ref = (node: HTMLElement | null) => {
        if (node) elements.current.set(key, node);
        else {
          elements.current.delete(key);
          refs.current.delete(key);
        }
      };
      refs.current.set(key, ref);
    }
    return ref;
  }, []);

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
    // Before the scroller is read, no rows: its height, read right after this draw and before
    // anything is painted, decides which rows the next draw needs, so a chat opens drawing and
    // laying out the rows it shows rather than as many as the whole window could.
    return { range: { start: keys.length, end: keys.length, top: heights.total, bottom: 0 }, measureRef, scrollToEnd, isAtEnd };
  }
  const total = heights.total;
  const top = atEnd.current ? Math.max(0, total - view.height) : view.top;
  const start = heights.at(Math.max(0, top - (travel.current > 0 ? 0 : OVERSCAN_PX)));
  const end = heights.at(top + view.height + (travel.current < 0 ? 0 : OVERSCAN_PX)) + 1;
  return { range: { start, end, top: heights.top(start), bottom: total - heights.top(end) }, measureRef, scrollToEnd, isAtEnd };
}
