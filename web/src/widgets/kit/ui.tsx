// The widgets' shared look: the body and its padding by size, the header, the loading block,
// the empty and failure lines, label-and-value rows, the round add button and the small controls.
import type { CSSProperties, ReactNode } from 'react';
import type { WidgetSize } from '../catalogue';
import { useStripForm } from './zone';

/** Inner padding of a widget body: 10 px at small size, 11 px otherwise. */
export const bodyPadding = (size: WidgetSize | string): number => (size === 'small' ? 10 : 11);

/** Style of numbers: monospace with tabular figures. */
export const NUMERIC = { fontFamily: 'var(--vk-font-mono)', fontVariantNumeric: 'tabular-nums' } as const satisfies CSSProperties;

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
  const strip = useStripForm();
  return (
    <div style={{ padding: strip ? 6 : bodyPadding(size), display: 'flex', flexDirection: 'column', gap: strip ? 4 : 6, fontSize: 12, color: 'var(--vk-fg-2)', height: '100%', boxSizing: 'border-box', ...style }}>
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

/** A loading block with the shared shimmer (`data-shimmer` marks it for tests). */
export function Shimmer({ height, width = '100%', radius = 6 }: { height: number; width?: number | string; radius?: number }) {
  return <div className="vesk-shimmer" data-shimmer="" style={{ height, width, borderRadius: radius }} />;
}

export function Empty({ children }: { children: ReactNode }) {
  return <div style={{ color: 'var(--vk-fg-4)', fontSize: 11, textAlign: 'center', padding: '10px 0' }}>{children}</div>;
}

/** A failure line: the text in the warning colour, after a red dot when `dot`. */
export function Failure({ children, dot = false, fontSize = 10, style }: { children: ReactNode; dot?: boolean; fontSize?: number; style?: CSSProperties }) {
  return (
    <div role="alert" style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize, color: 'var(--vk-bad)', ...style }}>
      {dot && <span aria-hidden="true" style={{ width: 6, height: 6, borderRadius: '50%', background: 'var(--vk-bad)', flexShrink: 0 }} />}
      {children}
    </div>
  );
}

export function Header({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 6, justifyContent: 'space-between' }}>
      <span style={{ fontSize: 11, letterSpacing: 0.6, textTransform: 'uppercase', color: 'var(--vk-fg-3)' }}>{title}</span>
      <span style={{ display: 'flex', alignItems: 'center', gap: 4 }}>{children}</span>
    </div>
  );
}

/** A label on the left and its value on the right, the value in the number style. */
export function Row({ label, children, style }: { label: ReactNode; children: ReactNode; style?: CSSProperties }) {
  return (
    <div style={{ display: 'flex', alignItems: 'baseline', justifyContent: 'space-between', gap: 8, fontSize: 11, ...style }}>
      <span style={{ color: 'var(--vk-fg-3)', minWidth: 0 }}>{label}</span>
      <span style={{ ...NUMERIC, color: 'var(--vk-fg-1)', textAlign: 'right', minWidth: 0 }}>{children}</span>
    </div>
  );
}
