import { Icon } from './Icon';

export interface EmptyStateProps {
  title: string;
  subtitle?: string;
  icon?: string;
  action?: { label: string; onClick: () => void };
}

const GRID_LINE = 'rgba(99,243,167,0.03)';
const MASK = 'radial-gradient(ellipse 70% 70% at 50% 45%, #000 0%, transparent 80%)';

export function EmptyState({ title, subtitle, icon = 'hub', action }: EmptyStateProps) {
  return (
    <div
      style={{
        position: 'relative',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        padding: 32,
        minHeight: 300,
        textAlign: 'center',
      }}
    >
      <div
        aria-hidden="true"
        style={{
          position: 'absolute',
          inset: 0,
          pointerEvents: 'none',
          backgroundImage: `linear-gradient(${GRID_LINE} 1px, transparent 1px), linear-gradient(90deg, ${GRID_LINE} 1px, transparent 1px)`,
          backgroundSize: '28px 28px',
          maskImage: MASK,
          WebkitMaskImage: MASK,
        }}
      />
      <div
        style={{
          position: 'relative',
          width: 52,
          height: 52,
          borderRadius: '50%',
          background: 'var(--vk-bg-2)',
          border: '1px solid var(--vk-line-2)',
          boxShadow: 'var(--vk-glow-frame)',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          marginBottom: 14,
          color: 'var(--vk-accent)',
        }}
      >
        <Icon name={icon} size={24} color="var(--vk-accent)" />
      </div>
      <div
        style={{
          position: 'relative',
          fontFamily: 'var(--vk-font-mono)',
          fontSize: 10,
          letterSpacing: '0.18em',
          textTransform: 'uppercase',
          color: 'var(--vk-fg-4)',
          marginBottom: 8,
        }}
      >
        ·· no signal ··
      </div>
      <div
        style={{
          position: 'relative',
          fontSize: 14,
          lineHeight: '20px',
          fontWeight: 600,
          letterSpacing: '-0.01em',
          color: 'var(--vk-fg-1)',
        }}
      >
        {title}
      </div>
      {subtitle && (
        <div
          style={{
            position: 'relative',
            fontSize: 13,
            lineHeight: '18px',
            color: 'var(--vk-fg-2)',
            marginTop: 4,
            maxWidth: 360,
          }}
        >
          {subtitle}
        </div>
      )}
      {action && (
        <button
          type="button"
          onClick={action.onClick}
          style={{
            position: 'relative',
            marginTop: 16,
            padding: '8px 14px',
            borderRadius: 'var(--vk-r-1)',
            background: 'var(--vk-accent-soft)',
            border: '1px solid transparent',
            color: 'var(--vk-accent)',
            fontSize: 12,
            fontWeight: 600,
          }}
        >
          {action.label}
        </button>
      )}
    </div>
  );
}

export default EmptyState;
