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

// For a <select> with the theme's `vk-select` class: no background of its own, which would hide
// the class's arrow, and room on the right for that arrow.
export const selectField: CSSProperties = {
  width: '100%',
  boxSizing: 'border-box',
  minHeight: 26,
  border: '1px solid var(--vk-line)',
  borderRadius: 6,
  padding: '2px 28px 2px 6px',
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
    <div className={strip ? 'vk-widget-body vk-widget-body--strip' : 'vk-widget-body'} style={{ padding: strip ? 6 : bodyPadding(size), ...style }}>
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
      className="vk-widget-round"
      style={props.style}
    >
      {props.label}
    </button>
  );
}

/** A loading block with the shared shimmer (`data-shimmer` marks it for tests). */
export function Shimmer({ height, width = '100%', radius = 6 }: { height: number; width?: number | string; radius?: number }) {
  return <div className="vesk-shimmer" data-shimmer="" style={{ height, width, borderRadius: radius }} />;
}

/** The empty line, and under it a `hint` of what to do, which the strip's 60 px tile leaves out. */
export function Empty({ children, hint }: { children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="vk-widget-empty">
      {children}
      {hint !== undefined && <span className="vk-widget-empty-hint">{hint}</span>}
    </div>
  );
}

/** A failure line: the text in the warning colour (10 px unless `fontSize`), after a red dot when `dot`. */
export function Failure({ children, dot = false, fontSize, style }: { children: ReactNode; dot?: boolean; fontSize?: number; style?: CSSProperties }) {
  return (
    <div role="alert" className="vk-widget-failure" style={fontSize === undefined ? style : { fontSize, ...style }}>
      {dot && <span aria-hidden="true" className="vk-widget-failure-dot" />}
      {children}
    </div>
  );
}

export function Header({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <div className="vk-widget-header">
      <span className="vk-widget-header-title">{title}</span>
      <span className="vk-widget-header-tools">{children}</span>
    </div>
  );
}

/** A label on the left and its value on the right, the value in the number style. */
export function Row({ label, children, style }: { label: ReactNode; children: ReactNode; style?: CSSProperties }) {
  return (
    <div className="vk-widget-row" style={style}>
      <span className="vk-widget-row-label">{label}</span>
      <span className="vk-widget-row-value">{children}</span>
    </div>
  );
}

/**
 * Says that stored entries this widget could not read were kept aside: the list shows fewer
 * entries than were saved, and none of them was deleted.
 */
export function SetAsideNote({ count }: { count: number }) {
  if (count === 0) return null;
  const what = count === 1 ? '1 saved entry' : `${count} saved entries`;
  return (
    <div className="vk-widget-set-aside" role="note">
      {what} could not be read and {count === 1 ? 'is' : 'are'} kept aside, unchanged.
    </div>
  );
}
