// Which rows of the chat list to draw: those in the view of the panel that scrolls the list,
// plus a margin. The list does not scroll by itself (the sidebar or the narrow layout scrolls it
// with the header above it), so the view is read against the list's own top. Every row of one
// kind has the same height (a card's texts are one line each), so one measurement per kind
// places every row, drawn or not. While the list waits to be shown (its skeleton), the panel is
// read against what stands in its place, so the list's first draw already has its view.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { rowAtOffset, rowKind, rowTop, type ListRows, type RowKind } from './chatListModel';

/** Lists of up to this many rows are drawn whole. */
export const WINDOW_FROM = 40;
const OVERSCAN_PX = 480;
export const ROW_GAP_PX = 8;
const FIRST_ROWS = 12;
// What the rows measure in the window (a row of cards 122 px, 123 in Chromium), or a little more:
// a first draw then covers its view without a row that the measured heights would take away.
const ESTIMATES: Record<RowKind, number> = { heading: 28, cards: 123 };

export interface ListWindow {
  /** Rows `start` to `end` (exclusive) are drawn, with the space of the others above and below. */
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
  /** Scrolls the panel so that row `index` is wholly in view (it is then drawn). */
  reveal: (index: number) => void;
}

interface View {
  top: number;
  height: number;
}

function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === 'auto' || overflowY === 'scroll') return p;
  }
  return null;
}

/** The part of the panel in view, from the top of `el`; null when the panel has no height (no layout). */
function viewOf(el: HTMLElement, panel: HTMLElement): View | null {
  if (panel.clientHeight === 0) return null;
  const offset = el.getBoundingClientRect().top - panel.getBoundingClientRect().top + panel.scrollTop;
  return { top: panel.scrollTop - offset, height: panel.clientHeight };
}

/**
 * `standIn`: what stands where the list will be while it is not `shown` (the skeleton), to read
 * the view against before the list is first drawn.
 */
export function useListWindow(list: RefObject<HTMLElement | null>, rows: ListRows, shown: boolean, standIn?: RefObject<HTMLElement | null>): ListWindow {
  const [heights, setHeights] = useState(ESTIMATES);
  // Null until the panel was first read, or when nothing can be measured (no layout): then a
  // long list draws its first rows only, a short one all of them.
  const [view, setView] = useState<View | null>(null);
  // The view last asked for: a read that finds it unchanged asks for no draw at all.
  const asked = useRef<View | null>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const long = rows.length > WINDOW_FROM;

  // The offset of row i from the list's top (of row `rows.length`: the list's height plus one gap).
  const top = useCallback((i: number) => rowTop(rows, i, heights, ROW_GAP_PX), [rows, heights]);

  const show = useCallback((next: View | null) => {
    const v = asked.current;
    if (next === null || (v && v.top === next.top && v.height === next.height)) return;
    asked.current = next;
    setView(next);
  }, []);

  const read = useCallback(() => {
    const el = list.current;
    const panel = scroller.current;
    if (el && panel) show(viewOf(el, panel));
  }, [list, show]);

  useLayoutEffect(() => {
    const el = standIn?.current;
    if (shown || !long || !el) return;
    const panel = scrollParent(el);
    if (panel) show(viewOf(el, panel));
  }, [shown, long, standIn, show]);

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
    let next: Record<RowKind, number> | null = null;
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
      const from = offset + top(index);
      const to = from + heights[rowKind(rows, index)];
      if (from < panel.scrollTop) panel.scrollTop = from;
      else if (to > panel.scrollTop + panel.clientHeight) panel.scrollTop = to - panel.clientHeight;
      read();
    },
    [list, rows, top, heights, read],
  );

  const n = rows.length;
  if (!long) return { start: 0, end: n, padTop: 0, padBottom: 0, reveal };
  let start = 0;
  let end = Math.min(n, FIRST_ROWS);
  if (view !== null) {
    start = rowAtOffset(rows, view.top - OVERSCAN_PX, heights, ROW_GAP_PX);
    end = Math.min(n, rowAtOffset(rows, view.top + view.height + OVERSCAN_PX, heights, ROW_GAP_PX) + 1);
  }
  return { start, end, padTop: top(start), padBottom: top(n) - top(end), reveal };
}
