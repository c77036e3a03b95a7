import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface ContextMenuItem {
  label: string;
  /** Short content shown before the label, such as a glyph. */
  icon?: ReactNode;
  onClick: () => void;
  /** Drawn in the error colour (delete, uninstall). */
  danger?: boolean;
}

export interface WidgetContextMenuProps {
  items: ContextMenuItem[];
  children: ReactNode;
}

const EDGE = 8;

// The close function of the menu that stands open, so opening another closes it first.
let closeOpenMenu: (() => void) | null = null;
// A right-click inside nested menu targets opens only the innermost menu.
const handledEvents = new WeakSet<Event>();

interface Position {
  x: number;
  y: number;
  clamped: boolean;
}

/** A right-click menu around `children`; adds no box of its own to the layout. */
export function WidgetContextMenu({ items, children }: WidgetContextMenuProps) {
  const [pos, setPos] = useState<Position | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = useRef(() => setPos(null));

  const returnFocus = useRef<HTMLElement | null>(null);
  const openAt = (x: number, y: number) => {
    returnFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (closeOpenMenu && closeOpenMenu !== close.current) closeOpenMenu();
    closeOpenMenu = close.current;
    setPos({ x, y, clamped: false });
  };

  const atElement = (target: EventTarget) => {
    const r = target instanceof Element ? target.getBoundingClientRect() : { left: 0, top: 0 };
    openAt(r.left + 8, r.top + 8);
  };

  const onContextMenu = (e: ReactMouseEvent) => {
    if (handledEvents.has(e.nativeEvent)) return;
    handledEvents.add(e.nativeEvent);
    e.preventDefault();
    if (e.clientX === 0 && e.clientY === 0) atElement(e.target);
    else openAt(e.clientX, e.clientY);
  };

  // The menu key and Shift+F10 open the menu at the focused element. Handled here, because the
  // browser's own handling first scrolls that element into view, and a scroll closes menus.
  const onKeyDown = (e: ReactKeyboardEvent) => {
    if (e.key !== 'ContextMenu' && !(e.shiftKey && e.key === 'F10')) return;
    if (handledEvents.has(e.nativeEvent)) return;
    handledEvents.add(e.nativeEvent);
    e.preventDefault();
    atElement(e.target);
  };

  useLayoutEffect(() => {
    if (!pos || pos.clamped || !panel.current) return;
    const { width, height } = panel.current.getBoundingClientRect();
    let { x, y } = pos;
    if (x + width > window.innerWidth) x = window.innerWidth - width - EDGE;
    if (y + height > window.innerHeight) y = window.innerHeight - height - EDGE;
    setPos({ x, y, clamped: true });
  }, [pos]);

  const open = pos !== null;
  useEffect(() => {
    if (!open) return;
    const closer = close.current;
    const onClick = (e: MouseEvent) => {
      if (panel.current && e.target instanceof Node && panel.current.contains(e.target)) return;
      closer();
    };
    // Reached only when the focus is outside the panel; an overlay above it that took the key
    // (the palette) marks it handled.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      closer();
      returnFocus.current?.focus({ preventScroll: true });
    };
    const onScroll = () => closer();
    window.addEventListener('click', onClick);
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('click', onClick);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', onScroll, true);
      if (closeOpenMenu === closer) closeOpenMenu = null;
    };
  }, [open]);

  // Focus moves in once the panel is placed (it stays hidden until then), so keys work at once.
  const placed = pos?.clamped === true;
  useEffect(() => {
    if (placed) panel.current?.querySelector<HTMLButtonElement>('button')?.focus({ preventScroll: true });
  }, [placed]);

  return (
    <div style={{ display: 'contents' }} onContextMenu={onContextMenu} onKeyDown={onKeyDown}>
      {children}
      {pos &&
        createPortal(
          <div
            ref={panel}
            role="menu"
            data-context-menu=""
            onContextMenu={(e) => e.preventDefault()}
            onKeyDown={(e) => {
              // Stopped here, so the screen under the menu (and its own Escape) never sees it.
              if (e.key !== 'Escape') return;
              e.preventDefault();
              e.stopPropagation();
              close.current();
              returnFocus.current?.focus({ preventScroll: true });
            }}
            style={{
              position: 'fixed',
              left: pos.x,
              top: pos.y,
              zIndex: 9999,
              minWidth: 160,
              width: 'max-content',
              padding: 4,
              borderRadius: 10,
              background: 'rgba(10, 12, 14, 0.96)',
              backdropFilter: 'blur(16px)',
              WebkitBackdropFilter: 'blur(16px)',
              border: '1px solid var(--vk-line-2)',
              boxShadow: '0 12px 32px rgba(0, 0, 0, 0.45)',
              visibility: pos.clamped ? 'visible' : 'hidden',
            }}
          >
            {items.map((item, i) => (
              <MenuItem
                key={`${i}:${item.label}`}
                item={item}
                onChoose={() => {
                  close.current();
                  item.onClick();
                }}
              />
            ))}
          </div>,
          document.body,
        )}
    </div>
  );
}

function MenuItem({ item, onChoose }: { item: ContextMenuItem; onChoose: () => void }) {
  const [hover, setHover] = useState(false);
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onChoose}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      onFocus={() => setHover(true)}
      onBlur={() => setHover(false)}
      onKeyDown={(e) => {
        if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
        e.preventDefault();
        const sibling = e.key === 'ArrowDown' ? e.currentTarget.nextElementSibling : e.currentTarget.previousElementSibling;
        if (sibling instanceof HTMLButtonElement) sibling.focus();
      }}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        width: '100%',
        padding: '7px 10px',
        border: 'none',
        borderRadius: 6,
        background: hover ? 'var(--vk-line)' : 'transparent',
        color: item.danger ? 'var(--vk-bad)' : 'var(--vk-fg-1)',
        fontSize: 12,
        fontWeight: 500,
        textAlign: 'left',
        cursor: 'pointer',
        outline: 'none',
      }}
    >
      {item.icon !== undefined && <span style={{ opacity: 0.6, display: 'inline-flex' }}>{item.icon}</span>}
      {item.label}
    </button>
  );
}

export default WidgetContextMenu;
