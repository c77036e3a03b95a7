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
}

export function PillRow({ items, activeId, onSelect, variant = 'filter' }: PillRowProps) {
  return (
    <div
      className="vesk-pillrow"
      style={{ display: 'flex', gap: 8, overflowX: 'auto', scrollbarWidth: 'none', padding: '6px 0' }}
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
