import type { ReactNode } from 'react';

export interface SectionHeaderProps {
  label: string;
  action?: ReactNode;
  scrollIndicator?: { total: number; active: number };
}

export function SectionHeader({ label, action, scrollIndicator }: SectionHeaderProps) {
  let trailing: ReactNode = null;
  if (action) {
    trailing = action;
  } else if (scrollIndicator) {
    trailing = (
      <div style={{ display: 'flex', gap: 2 }} data-testid="scroll-indicator">
        {Array.from({ length: Math.max(0, scrollIndicator.total) }, (_, i) => {
          const on = i === scrollIndicator.active;
          return (
            <span
              key={i}
              data-active={on ? 'true' : 'false'}
              style={{
                display: 'block',
                height: 2,
                borderRadius: 1,
                width: on ? 16 : 8,
                background: on ? 'var(--vk-accent)' : 'var(--vk-line)',
                transition: 'width 0.2s, background 0.2s',
              }}
            />
          );
        })}
      </div>
    );
  }
  return (
    <div style={{ display: 'flex', alignItems: 'center', padding: '6px 0' }}>
      <span
        style={{
          fontFamily: 'var(--vk-font-body)',
          fontSize: 11,
          lineHeight: '16px',
          textTransform: 'uppercase',
          letterSpacing: '0.04em',
          fontWeight: 600,
          color: 'var(--vk-fg-2)',
          flexShrink: 0,
        }}
      >
        {label}
      </span>
      <span style={{ flex: 1, height: 1, background: 'var(--vk-line)', marginLeft: 10 }} />
      {trailing !== null && <div style={{ marginLeft: 8, display: 'flex', alignItems: 'center' }}>{trailing}</div>}
    </div>
  );
}

export default SectionHeader;
