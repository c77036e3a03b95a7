import { memo, useState, type DragEvent, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { SkeletonCard } from '../../components/SkeletonCard';
import { widgetRegistry, type WidgetRegistration } from '../../widgets/registry';
import { GuardedWidget } from '../../widgets/WidgetRenderer';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';
import { Highlight } from './Highlight';
import { useCardDeferred, useCardMounted, type CardMounts } from './useCardWidgets';
import { categoryColour, HEADERLESS, showsSampleData, type HubEntry } from './hubModel';

/**
 * What a card asks of the hub. One object for every card, the same across the hub's draws, so a
 * card is drawn again only when its own properties change, not for every change of the hub.
 */
export interface HubCardActions {
  open(entry: HubEntry): void;
  toggleFavourite(entry: HubEntry): void;
  togglePin(entry: HubEntry): void;
  openManager(): void;
  uninstall(entry: HubEntry): void;
  /** An arrow key on the card at `index` of its section's shown cards. */
  keyArrow(section: string, index: number, e: KeyboardEvent<HTMLDivElement>): void;
  dragStart(section: string, index: number): void;
  dragOver(section: string, index: number): void;
  dragEnd(): void;
}

export interface HubCardProps {
  entry: HubEntry;
  /** The section it is in, and its place among the section's shown cards (-1: left out). */
  section: string;
  index: number;
  /** Left out by the filter: kept mounted, not shown. */
  hidden?: boolean;
  /**
   * Whether the widget is mounted yet (until then the card shows its loading placeholder), and
   * whether its content waits a frame while the cards first show.
   */
  mounts: CardMounts;
  query: string;
  favourite: boolean;
  pinned: boolean;
  dragging: boolean;
  actions: HubCardActions;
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

// The card's body, which alone is drawn again when it comes out of its wait as the cards show.
function CardBody({ entry, query, mounts }: { entry: HubEntry; query: string; mounts: CardMounts }) {
  const reg = widgetRegistry.get(entry.id);
  const deferred = useCardDeferred(mounts, entry.id);
  return (
    // A widget that draws its own header gets it below the card's badges, never under them.
    <div
      className={HEADERLESS.has(entry.id) ? 'cyber-scroll hub-card-body hub-card-body--headerless' : 'cyber-scroll hub-card-body'}
      hidden={deferred}
      data-card-deferred={deferred ? '' : undefined}
    >
      {reg ? (
        <CardContent reg={reg} id={entry.id} mounts={mounts} />
      ) : (
        <div className="hub-card-description">
          <Highlight text={entry.description} query={query} />
        </div>
      )}
    </div>
  );
}

export const HubCard = memo(function HubCard(p: HubCardProps) {
  const { entry, query, favourite, pinned, actions } = p;
  const [hover, setHover] = useState(false);
  const showControls = hover;
  const colour = categoryColour(entry.category);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget) return; // keys inside the widget belong to the widget
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      actions.open(entry);
      return;
    }
    actions.keyArrow(p.section, p.index, e);
  };

  const stop = (fn: () => void) => (e: { stopPropagation(): void }) => {
    e.stopPropagation();
    fn();
  };

  return (
    <WidgetContextMenu
      items={[
        { label: favourite ? 'Remove from favorites' : 'Add to favorites', icon: favourite ? '★' : '☆', onClick: () => actions.toggleFavourite(entry) },
        { label: pinned ? 'Unpin from chats' : 'Pin to chats', icon: <Icon name="pin" size={12} />, onClick: () => actions.togglePin(entry) },
        { label: 'Open in Widget Manager', icon: '⚙', onClick: () => actions.openManager() },
        { label: 'Uninstall', icon: '✕', onClick: () => actions.uninstall(entry), danger: true },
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
          actions.open(entry);
        }}
        onKeyDown={onKeyDown}
        onMouseEnter={() => setHover(true)}
        onMouseLeave={() => setHover(false)}
        onFocus={(e) => e.target === e.currentTarget && setHover(true)}
        onBlur={(e) => !e.currentTarget.contains(e.relatedTarget as Node | null) && setHover(false)}
        onDragStart={(e: DragEvent) => {
          e.dataTransfer?.setData('text/plain', entry.id);
          actions.dragStart(p.section, p.index);
        }}
        onDragOver={(e: DragEvent) => {
          e.preventDefault();
          actions.dragOver(p.section, p.index);
        }}
        onDragEnd={() => actions.dragEnd()}
      >
        <div className="hub-card-cluster">
          {(showControls || favourite) && (
            <button
              type="button"
              className="hub-icon-btn"
              aria-label={favourite ? 'Unfavorite' : 'Add to favorites'}
              style={{ color: favourite ? 'var(--vk-warn)' : undefined }}
              onClick={stop(() => actions.toggleFavourite(entry))}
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
              onClick={stop(() => actions.togglePin(entry))}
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

        <CardBody entry={entry} query={query} mounts={p.mounts} />
      </div>
    </WidgetContextMenu>
  );
});
