import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { Icon } from './Icon';

export interface PillItem {
  id: string;
  label: string;
  icon?: string;
  badge?: number;
}

export interface PillRowProps {
  items: PillItem[];
  activeId?: string;
  onSelect?: (id: string) => void;
  variant?: 'filter' | 'command';
  /** Shows the row's scrollbar, so pills beyond the edge are seen to be there. */
  scrollbar?: boolean;
  /** Pills that do not fit go on to a next line, so a narrow window shows them all. */
  wrap?: boolean;
}

export function PillRow({ items, activeId, onSelect, variant = 'filter', scrollbar = false, wrap = false }: PillRowProps) {
  const row = useRef<HTMLDivElement>(null);
  // With the scrollbar shown, the right edge also fades while pills lie beyond it: overlay
  // scrollbars (the desktop window's) show only under the pointer.
  const [more, setMore] = useState(false);
  const measure = useCallback(() => {
    const el = row.current;
    if (el) setMore(el.scrollLeft + el.clientWidth < el.scrollWidth - 1);
  }, []);
  useLayoutEffect(() => {
    if (!scrollbar) return undefined;
    measure();
    if (typeof ResizeObserver === 'undefined' || !row.current) return undefined;
    const watch = new ResizeObserver(measure);
    watch.observe(row.current);
    return () => watch.disconnect();
  }, [scrollbar, measure, items.length]);
  const fade = scrollbar && more ? 'linear-gradient(to right, #000 calc(100% - 32px), transparent)' : undefined;
  return (
    <div
      ref={row}
      className={scrollbar ? 'vesk-pillrow cyber-scroll' : 'vesk-pillrow'}
      data-pill-scroller={scrollbar ? (more ? 'more' : 'end') : undefined}
      onScroll={scrollbar ? measure : undefined}
      style={{ display: 'flex', gap: 8, flexWrap: wrap ? 'wrap' : undefined, overflowX: wrap ? 'visible' : 'auto', scrollbarWidth: scrollbar ? 'thin' : 'none', padding: scrollbar ? '6px 0 8px' : '6px 0', maskImage: fade, WebkitMaskImage: fade }}
    >
      {items.map((item) =>
        variant === 'command' ? (
          <button
            key={item.id}
            type="button"
            onClick={() => onSelect?.(item.id)}
            style={{
              background: 'rgba(14,18,20,0.8)',
              border: '1px solid var(--vk-line)',
              borderRadius: 12,
              padding: '6px 14px',
              fontSize: 11,
              color: 'var(--vk-fg-3)',
              whiteSpace: 'nowrap',
            }}
          >
            {'> ' + item.label}
          </button>
        ) : (
          <button
            key={item.id}
            type="button"
            aria-pressed={item.id === activeId}
            onClick={() => onSelect?.(item.id)}
            style={{
              background: 'transparent',
              border: 'none',
              borderRadius: 12,
              padding: '6px 14px',
              fontSize: 12,
              fontFamily: 'inherit',
              whiteSpace: 'nowrap',
              display: 'inline-flex',
              alignItems: 'center',
              gap: 4,
              color: item.id === activeId ? 'var(--vk-accent)' : 'var(--vk-fg-3)',
              fontWeight: item.id === activeId ? 600 : 400,
            }}
          >
            {item.icon && <Icon name={item.icon} size={14} />}
            <span>{item.label}</span>
            {item.badge !== undefined && item.badge > 0 && (
              <span data-testid="pill-badge" style={{ fontSize: 10, color: 'var(--vk-fg-3)', marginLeft: 1 }}>
                {item.badge}
              </span>
            )}
          </button>
        ),
      )}
    </div>
  );
}

export default PillRow;
