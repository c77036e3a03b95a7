// Small pieces of look shared by the widgets: padding by size, the round add button, the
// loading block and the empty text.
import type { CSSProperties, ReactNode } from 'react';
import type { WidgetSize } from '../catalogue';

export const pad = (size: WidgetSize): number => (size === 'small' ? 10 : 11);

export const mono: CSSProperties = { fontFamily: 'var(--vk-font-mono)', fontVariantNumeric: 'tabular-nums' };

export const plainButton: CSSProperties = {
  background: 'transparent',
  border: 'none',
  color: 'var(--vk-fg-3)',
  cursor: 'pointer',
  padding: '0 4px',
  font: 'inherit',
};

export const field: CSSProperties = {
  width: '100%',
  boxSizing: 'border-box',
  background: 'var(--vk-bg-1)',
  border: '1px solid var(--vk-line)',
  borderRadius: 6,
  color: 'var(--vk-fg-1)',
  padding: '4px 6px',
  fontSize: 12,
  font: 'inherit',
};

export const smallButton: CSSProperties = {
  background: 'var(--vk-bg-2)',
  border: '1px solid var(--vk-line)',
  borderRadius: 6,
  color: 'var(--vk-fg-2)',
  cursor: 'pointer',
  padding: '3px 8px',
  fontSize: 11,
};

export function WidgetBody({ size, children, style }: { size: WidgetSize; children: ReactNode; style?: CSSProperties }) {
  return (
    <div style={{ padding: pad(size), display: 'flex', flexDirection: 'column', gap: 6, fontSize: 12, color: 'var(--vk-fg-2)', height: '100%', boxSizing: 'border-box', ...style }}>
      {children}
    </div>
  );
}

export function RoundButton(props: { label: string; title?: string; onClick: () => void; disabled?: boolean; ariaLabel?: string; style?: CSSProperties }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.ariaLabel ?? props.title}
      disabled={props.disabled}
      onClick={props.onClick}
      style={{
        width: 22,
        height: 22,
        borderRadius: '50%',
        border: '1px solid var(--vk-line-2)',
        background: 'var(--vk-bg-2)',
        color: 'var(--vk-accent)',
        cursor: props.disabled ? 'default' : 'pointer',
        lineHeight: '18px',
        padding: 0,
        fontSize: 13,
        flexShrink: 0,
        ...props.style,
      }}
    >
      {props.label}
    </button>
  );
}

export function Shimmer({ width = '100%', height }: { width?: number | string; height: number }) {
  return <div className="vesk-shimmer" style={{ width, height, borderRadius: 6 }} />;
}

export function Empty({ children }: { children: ReactNode }) {
  return <div style={{ color: 'var(--vk-fg-4)', fontSize: 11, textAlign: 'center', padding: '10px 0' }}>{children}</div>;
}

export function Header({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 6, justifyContent: 'space-between' }}>
      <span style={{ fontSize: 11, letterSpacing: 0.6, textTransform: 'uppercase', color: 'var(--vk-fg-3)' }}>{title}</span>
      <span style={{ display: 'flex', alignItems: 'center', gap: 4 }}>{children}</span>
    </div>
  );
}

/** Local date as YYYY-MM-DD. */
export function localDate(t: number | Date): string {
  const d = typeof t === 'number' ? new Date(t) : t;
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

/** The local date `days` before (or after, negative) the given one, as YYYY-MM-DD. */
export function shiftDate(date: string, days: number): string {
  const [y, m, d] = date.split('-').map(Number);
  return localDate(new Date(y, m - 1, d - days));
}

export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function listOf<T>(item: (v: unknown) => v is T) {
  return (v: unknown): v is T[] => Array.isArray(v) && v.every(item);
}

/** Writes text to the clipboard; rejects when the clipboard is missing or refuses. */
export function copyText(text: string): Promise<void> {
  try {
    return navigator.clipboard.writeText(text);
  } catch (e) {
    return Promise.reject(e);
  }
}
