import { memo, useState, type DragEvent, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { SkeletonCard } from '../../components/SkeletonCard';
import { widgetRegistry } from '../../widgets/registry';
import { GuardedWidget } from '../../widgets/WidgetRenderer';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';
import { Highlight } from './Highlight';
import { useCardMounted, type CardMounts } from './useCardWidgets';
import { categoryColour, HEADERLESS, showsSampleData, type HubEntry } from './hubModel';

export interface HubCardProps {
  entry: HubEntry;
  /** Left out by the filter: kept mounted, not shown. */
  hidden?: boolean;
  /** Whether the widget is mounted yet; until then the card shows its loading placeholder. */
  mounts: CardMounts;
  query: string;
  favourite: boolean;
  pinned: boolean;
  dragging: boolean;
  onOpen: () => void;
  onToggleFavourite: () => void;
  onTogglePin: () => void;
  onOpenManager: () => void;
  onUninstall: () => void;
  onKeyArrow?: (e: KeyboardEvent<HTMLDivElement>) => void;
  onDragStart: () => void;
  onDragOver: () => void;
  onDragEnd: () => void;
}

function TierBadge({ tier, sample }: { tier: HubEntry['tier']; sample: boolean }) {
  if (sample) {
    return (
      <span
        data-tier-badge="sample"
        title="Sample figures, not read from a live source"
        style={{ padding: '2px 7px', borderRadius: 999, font: '700 9px var(--vk-font-mono)', letterSpacing: '0.05em', textTransform: 'uppercase', color: 'var(--vk-warn)', background: 'rgba(255, 213, 125, 0.1)' }}
      >
        Sample
      </span>
    );
  }
  const live = tier === 'real';
  return (
    <span
      style={{
        padding: '2px 7px',
        borderRadius: 999,
        font: '700 9px var(--vk-font-mono)',
        letterSpacing: '0.05em',
        textTransform: 'uppercase',
        color: live ? 'var(--vk-accent)' : 'var(--vk-warn)',
        background: live ? 'var(--vk-accent-soft)' : 'rgba(255, 213, 125, 0.1)',
      }}
    >
      {live ? 'Live' : 'Preview'}
    </span>
  );
}

function Grip() {
  return (
    <span aria-hidden="true" data-grip="" style={{ display: 'grid', gridTemplateColumns: 'repeat(2, 3px)', gap: 2, padding: '0 2px', cursor: 'grab' }}>
      {Array.from({ length: 6 }, (_, i) => (
        <span key={i} style={{ width: 3, height: 3, borderRadius: '50%', background: 'var(--vk-fg-3)' }} />
      ))}
    </span>
  );
}

// The card redraws on every change of the hub (hover, filter, pins, the next widgets mounting):
// its widget, whose properties do not change, is not drawn again for any of them.
const CardWidget = memo(GuardedWidget);

const loadingPlaceholder = (
  <div data-card-loading="" style={{ padding: 12 }}>
    <SkeletonCard />
  </div>
);

/** The height of the card's top-right cluster (8 px from the top, 24 px tall buttons) and a gap. */
const HEADERLESS_CLEARANCE = 38;

export function HubCard(p: HubCardProps) {
  const { entry, query, favourite, pinned } = p;
  const [hover, setHover] = useState(false);
  const widgetMounted = useCardMounted(p.mounts, entry.id);
  const reg = widgetRegistry.get(entry.id);
  const showControls = hover;
  const colour = categoryColour(entry.category);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget) return; // keys inside the widget belong to the widget
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      p.onOpen();
      return;
    }
    p.onKeyArrow?.(e);
  };

  const stop = (fn: () => void) => (e: { stopPropagation(): void }) => {
    e.stopPropagation();
    fn();
  };

  return (
    <WidgetContextMenu
      items={[
        { label: favourite ? 'Remove from favorites' : 'Add to favorites', icon: favourite ? '★' : '☆', onClick: p.onToggleFavourite },
        { label: pinned ? 'Unpin from chats' : 'Pin to chats', icon: <Icon name="pin" size={12} />, onClick: p.onTogglePin },
        { label: 'Open in Widget Manager', icon: '⚙', onClick: p.onOpenManager },
        { label: 'Uninstall', icon: '✕', onClick: p.onUninstall, danger: true },
      ]}
    >
      <div
        className="hub-card"
        hidden={p.hidden}
        role="group"
        aria-roledescription="widget card"
        tabIndex={0}
        data-hub-card={entry.id}
        data-hover={hover ? 'true' : 'false'}
        data-dragging={p.dragging ? 'true' : 'false'}
        aria-label={`${entry.title} — ${entry.tier} ${entry.category} widget`}
        draggable
        onClick={(e) => {
          // A control inside the widget does its own job; the rest of the card opens it.
          const hit = e.target instanceof Element ? e.target.closest('button, a, input, select, textarea, label, [role="button"]') : null;
          if (hit && hit !== e.currentTarget && e.currentTarget.contains(hit)) return;
          p.onOpen();
        }}
        onKeyDown={onKeyDown}
        onMouseEnter={() => setHover(true)}
        onMouseLeave={() => setHover(false)}
        onFocus={(e) => e.target === e.currentTarget && setHover(true)}
        onBlur={(e) => !e.currentTarget.contains(e.relatedTarget as Node | null) && setHover(false)}
        onDragStart={(e: DragEvent) => {
          e.dataTransfer?.setData('text/plain', entry.id);
          p.onDragStart();
        }}
        onDragOver={(e: DragEvent) => {
          e.preventDefault();
          p.onDragOver();
        }}
        onDragEnd={p.onDragEnd}
      >
        <div style={{ position: 'absolute', top: 8, right: 8, zIndex: 3, display: 'flex', alignItems: 'center', gap: 4 }}>
          {(showControls || favourite) && (
            <button
              type="button"
              className="hub-icon-btn"
              aria-label={favourite ? 'Unfavorite' : 'Add to favorites'}
              style={{ color: favourite ? 'var(--vk-warn)' : undefined }}
              onClick={stop(p.onToggleFavourite)}
            >
              {favourite ? '★' : '☆'}
            </button>
          )}
          {showControls ? (
            <button
              type="button"
              className="hub-icon-btn"
              aria-label={pinned ? 'Unpin from chats' : 'Pin to chats'}
              style={{ color: pinned ? 'var(--vk-accent)' : undefined }}
              onClick={stop(p.onTogglePin)}
            >
              <Icon name="pin" size={13} />
            </button>
          ) : (
            pinned && (
              <span
                title="Pinned to chats"
                data-pin-mark=""
                style={{ width: 8, height: 8, borderRadius: '50%', background: 'var(--vk-accent)', boxShadow: '0 0 6px var(--vk-accent)' }}
              />
            )
          )}
          <TierBadge tier={entry.tier} sample={showsSampleData(entry.id)} />
          {showControls && <Grip />}
        </div>

        {!HEADERLESS.has(entry.id) && (
          <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '12px 12px 8px', paddingRight: 120 }}>
            <span
              style={{
                width: 36,
                height: 36,
                flexShrink: 0,
                borderRadius: 10,
                border: `1px solid ${colour}`,
                color: colour,
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
              }}
            >
              <Icon name={entry.icon} size={18} />
            </span>
            <div style={{ minWidth: 0 }}>
              <div data-card-title="" style={{ fontSize: 13, fontWeight: 600, lineHeight: '16px', color: 'var(--vk-fg-1)', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden', overflowWrap: 'anywhere' }}>
                <Highlight text={entry.title} query={query} />
              </div>
              <div style={{ font: '500 10px var(--vk-font-mono)', color: 'var(--vk-fg-3)', letterSpacing: '0.06em' }}>{entry.category.toUpperCase()}</div>
            </div>
          </div>
        )}

        {/* A widget that draws its own header gets it below the card's badges, never under them. */}
        <div className="cyber-scroll" style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: HEADERLESS.has(entry.id) ? `${HEADERLESS_CLEARANCE}px 0 0` : '0 4px 4px' }}>
          {reg && !widgetMounted ? (
            loadingPlaceholder
          ) : reg ? (
            <CardWidget reg={reg} id={entry.id} size="medium" fallback={loadingPlaceholder} />
          ) : (
            <div style={{ padding: 12, fontSize: 12, color: 'var(--vk-fg-3)' }}>
              <Highlight text={entry.description} query={query} />
            </div>
          )}
        </div>
      </div>
    </WidgetContextMenu>
  );
}
