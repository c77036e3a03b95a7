import { memo, useState, type DragEvent, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { SkeletonCard } from '../../components/SkeletonCard';
import { widgetRegistry, type WidgetRegistration } from '../../widgets/registry';
import { GuardedWidget } from '../../widgets/WidgetRenderer';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';
import { Highlight } from './Highlight';
import { useCardMounted, type CardMounts } from './useCardWidgets';
import { categoryColour, HEADERLESS, showsSampleData, type HubEntry } from './hubModel';

export interface HubCardProps {
  entry: HubEntry;
  /** Left out by the filter: kept mounted, not shown. */
  hidden?: boolean;
  /** Out of view as the cards first show: its content (mounted all the same) shows a frame later. */
  deferred?: boolean;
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
      <span className="hub-tier hub-tier--sample" data-tier-badge="sample" title="Sample figures, not read from a live source">
        Sample
      </span>
    );
  }
  const live = tier === 'real';
  return <span className={live ? 'hub-tier hub-tier--live' : 'hub-tier hub-tier--sample'}>{live ? 'Live' : 'Preview'}</span>;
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

// The card redraws on every change of the hub (hover, filter, pins): its widget, whose
// properties do not change, is not drawn again for any of them.
const CardWidget = memo(GuardedWidget);

const loadingPlaceholder = (
  <div data-card-loading="" className="hub-card-loading">
    <SkeletonCard />
  </div>
);

// The part of the card that waits for its widget: the widget's mount redraws it alone, not the
// card around it.
function CardContent({ reg, id, mounts }: { reg: WidgetRegistration; id: string; mounts: CardMounts }) {
  const mounted = useCardMounted(mounts, id);
  return mounted ? <CardWidget reg={reg} id={id} size="medium" fallback={loadingPlaceholder} /> : loadingPlaceholder;
}

export function HubCard(p: HubCardProps) {
  const { entry, query, favourite, pinned } = p;
  const [hover, setHover] = useState(false);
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
        <div className="hub-card-cluster">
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
              <span className="hub-pin-mark" title="Pinned to chats" data-pin-mark="" />
            )
          )}
          <TierBadge tier={entry.tier} sample={showsSampleData(entry.id)} />
          {showControls && <Grip />}
        </div>

        {!HEADERLESS.has(entry.id) && (
          <div className="hub-card-head">
            <span className="hub-card-icon" style={{ color: colour }}>
              <Icon name={entry.icon} size={18} />
            </span>
            <div className="hub-card-names">
              <div className="hub-card-title" data-card-title="">
                <Highlight text={entry.title} query={query} />
              </div>
              <div className="hub-card-category">{entry.category.toUpperCase()}</div>
            </div>
          </div>
        )}

        {/* A widget that draws its own header gets it below the card's badges, never under them. */}
        <div
          className={HEADERLESS.has(entry.id) ? 'cyber-scroll hub-card-body hub-card-body--headerless' : 'cyber-scroll hub-card-body'}
          hidden={p.deferred}
          data-card-deferred={p.deferred ? '' : undefined}
        >
          {reg ? (
            <CardContent reg={reg} id={entry.id} mounts={p.mounts} />
          ) : (
            <div className="hub-card-description">
              <Highlight text={entry.description} query={query} />
            </div>
          )}
        </div>
      </div>
    </WidgetContextMenu>
  );
}
