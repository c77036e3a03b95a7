// Which rows of the chat list to draw: those in the view of the panel that scrolls the list,
// plus a margin. The list does not scroll by itself (the sidebar or the narrow layout scrolls it
// with the header above it), so the view is read against the list's own top. Every row of one
// kind has the same height (a card's texts are one line each), so one measurement per kind
// places every row, drawn or not.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type { ListRow } from './chatListModel';

/** Lists of up to this many rows are drawn whole. */
export const WINDOW_FROM = 40;
const OVERSCAN_PX = 480;
export const ROW_GAP_PX = 8;
const FIRST_ROWS = 12;
const ESTIMATES: Record<ListRow['kind'], number> = { heading: 28, cards: 112 };

export interface ListWindow {
  /** Rows `start` to `end` (exclusive) are drawn, with the space of the others above and below. */
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
  /** Scrolls the panel so that row `index` is wholly in view (it is then drawn). */
  reveal: (index: number) => void;
}

function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === 'auto' || overflowY === 'scroll') return p;
  }
  return null;
}

/** The first index whose row ends below `y` (rows as offsets `tops`, one more than rows). */
function rowAt(tops: readonly number[], y: number): number {
  let lo = 0;
  let hi = tops.length - 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1] <= y) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(0, lo);
}

export function useListWindow(list: RefObject<HTMLElement | null>, rows: readonly ListRow[], shown: boolean): ListWindow {
  const [heights, setHeights] = useState(ESTIMATES);
  // Null until the panel was first read, or when nothing can be measured (no layout): then a
  // long list draws its first rows only, a short one all of them.
  const [view, setView] = useState<{ top: number; height: number } | null>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const long = rows.length > WINDOW_FROM;

  // tops[i]: offset of row i from the list's top; tops[n]: the list's height plus one gap.
  const tops = useMemo(() => {
    const out = new Array<number>(rows.length + 1);
    let sum = 0;
    for (let i = 0; i < rows.length; i += 1) {
      out[i] = sum;
      sum += heights[rows[i].kind] + ROW_GAP_PX;
    }
    out[rows.length] = sum;
    return out;
  }, [rows, heights]);

  const read = useCallback(() => {
    const el = list.current;
    const panel = scroller.current;
    if (!el || !panel || panel.clientHeight === 0) return;
    const offset = el.getBoundingClientRect().top - panel.getBoundingClientRect().top + panel.scrollTop;
    const next = { top: panel.scrollTop - offset, height: panel.clientHeight };
    setView((v) => (v && v.top === next.top && v.height === next.height ? v : next));
  }, [list]);

  useLayoutEffect(() => {
    const el = list.current;
    if (!el || !shown) return undefined;
    const panel = scrollParent(el);
    scroller.current = panel;
    if (!panel) return undefined;
    let frame = 0;
    const onChange = () => {
      if (!frame)
        frame = requestAnimationFrame(() => {
          frame = 0;
          read();
        });
    };
    read();
    panel.addEventListener('scroll', onChange, { passive: true });
    const resize = typeof ResizeObserver === 'function' ? new ResizeObserver(onChange) : null;
    resize?.observe(panel);
    resize?.observe(el);
    return () => {
      panel.removeEventListener('scroll', onChange);
      resize?.disconnect();
      if (frame) cancelAnimationFrame(frame);
      scroller.current = null;
    };
  }, [list, read, shown]);

  // After each draw: the first drawn row of each kind gives that kind's height.
  useLayoutEffect(() => {
    const el = list.current;
    if (!el || !long) return;
    let next: Record<ListRow['kind'], number> | null = null;
    for (const kind of ['heading', 'cards'] as const) {
      const row = el.querySelector<HTMLElement>(`:scope > [data-row-kind="${kind}"]`);
      const h = row?.offsetHeight ?? 0;
      if (h > 0 && h !== heights[kind]) next = { ...(next ?? heights), [kind]: h };
    }
    if (next) setHeights(next);
  });

  const reveal = useCallback(
    (index: number) => {
      const el = list.current;
      const panel = scroller.current;
      if (!el || !panel || index < 0 || index >= rows.length) return;
      const offset = el.getBoundingClientRect().top - panel.getBoundingClientRect().top + panel.scrollTop;
      const top = offset + tops[index];
      const bottom = top + heights[rows[index].kind];
      if (top < panel.scrollTop) panel.scrollTop = top;
      else if (bottom > panel.scrollTop + panel.clientHeight) panel.scrollTop = bottom - panel.clientHeight;
      read();
    },
    [list, rows, tops, heights, read],
  );

  const n = rows.length;
  if (!long) return { start: 0, end: n, padTop: 0, padBottom: 0, reveal };
  let start = 0;
  let end = Math.min(n, FIRST_ROWS);
  if (view !== null) {
    start = rowAt(tops, view.top - OVERSCAN_PX);
    end = Math.min(n, rowAt(tops, view.top + view.height + OVERSCAN_PX) + 1);
  }
  return { start, end, padTop: tops[start], padBottom: tops[n] - tops[end], reveal };
}
