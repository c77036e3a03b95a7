import { useContext, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { Icon } from '../../components/Icon';
import { SearchBar } from '../../components/SearchBar';
import { SkeletonCard } from '../../components/SkeletonCard';
import { NavContext, type HubSub } from '../../frame/nav';
import { useToast } from '../../frame/toast';
import { useWidgetStore } from '../../stores/widgetStore';
import { HubCard } from './HubCard';
import { RuntimePanel } from './RuntimePanel';
import { useCardWidgets } from './useCardWidgets';
import {
  arrowTarget,
  cardsInView,
  gridColumns,
  HUB_CATEGORIES,
  hubEntries,
  matchesHub,
  noMatchText,
  pinnedIds,
  showsSampleData,
  pinToggle,
  reorderedBoard,
  type HubEntry,
} from './hubModel';
import { drawableIds } from '../../widgets/registry';
import './hub.css';

export interface HubHomeScreenProps {
  onNavigate?: (id: string) => void;
}

export const HUB_LOADING_MS = 250;
const SCREEN_PADDING_X = 24;

type SectionId = 'favorites' | 'live' | 'sample' | 'preview';

export function HubHomeScreen({ onNavigate }: HubHomeScreenProps) {
  const nav = useContext(NavContext);
  const { toast } = useToast();
  const installed = useWidgetStore((s) => s.installedWidgets);
  const enabled = useWidgetStore((s) => s.enabledWidgets);
  const favourites = useWidgetStore((s) => s.favoriteWidgets);
  const store = useWidgetStore.getState;

  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('all');
  const [runtimeId, setRuntimeId] = useState<string | null>(null);
  const [drag, setDrag] = useState<{ section: SectionId; index: number } | null>(null);
  const liveGrid = useRef<HTMLDivElement>(null);
  const screenRef = useRef<HTMLDivElement>(null);
  // The screen's size as it first shows, for the cards in view when they first show.
  const [viewSize, setViewSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const view = screenRef.current;
    if (view) setViewSize({ width: view.clientWidth, height: view.clientHeight });
  }, []);

  const go = (sub: HubSub) => {
    if (onNavigate) onNavigate(sub === 'home' ? 'hub-home' : sub);
    else nav?.navigateHub(sub);
  };

  const entries = useMemo(() => hubEntries(installed), [installed]);
  const pinned = pinnedIds(enabled);
  const filtered = entries.filter((e) => matchesHub(e, category, query));
  const shown = new Set(filtered.map((e) => e.id));
  // A card the filter leaves out is hidden, not unmounted: its widget keeps its last answer and
  // its own schedule, so typing in the search does not ask every outside service again.
  const sections: Array<{ id: SectionId; title: string; subtitle: string; all: HubEntry[]; cards: HubEntry[] }> = [
    { id: 'favorites' as const, title: '★ Favorites', subtitle: 'starred widgets', all: entries.filter((e) => favourites.includes(e.id)) },
    // Widgets of fixed example figures are not "connected to real data": they have a section of their own.
    { id: 'live' as const, title: 'Live', subtitle: 'connected to real data', all: entries.filter((e) => !favourites.includes(e.id) && e.tier === 'real' && !showsSampleData(e.id)) },
    { id: 'sample' as const, title: 'Sample data', subtitle: 'example figures, not read from a live source', all: entries.filter((e) => !favourites.includes(e.id) && e.tier === 'real' && showsSampleData(e.id)) },
    { id: 'preview' as const, title: 'Preview', subtitle: 'shell ready, data wiring next', all: entries.filter((e) => !favourites.includes(e.id) && e.tier === 'demo') },
  ].map((section) => ({ ...section, cards: section.all.filter((e) => shown.has(e.id)) }));
  const { loading, built, staged, mounts } = useCardWidgets(sections.flatMap((section) => section.all.map((e) => e.id)), HUB_LOADING_MS);
  // The first frame with cards draws the content of those in view alone; the rest follow in the
  // next. That frame is the first to style and lay out each card's widget, and the cards out of
  // view would otherwise make it several times longer.
  const inView = staged
    ? cardsInView(
        sections.map((section) => section.cards.map((e) => e.id)),
        gridColumns(viewSize.width - SCREEN_PADDING_X * 2),
        viewSize.height,
      )
    : null;
  const runtimeEntry = runtimeId === null ? undefined : entries.find((e) => e.id === runtimeId);

  const togglePin = (entry: HubEntry) => {
    const outcome = pinToggle(entry.id, entry.title, store().enabledWidgets);
    if (outcome.action === 'disable') store().disableWidget(entry.id);
    if (outcome.action === 'enable') store().enableWidget(entry.id);
    toast(outcome.toast, outcome.kind);
  };

  // What had the focus when a card opened the panel (the card, or a control in it): closing the
  // panel gives the focus back there, or to the card when that control is gone.
  const opener = useRef<{ id: string; element: HTMLElement | null } | null>(null);
  const open = (entry: HubEntry) => {
    const active = document.activeElement;
    opener.current = { id: entry.id, element: active instanceof HTMLElement && active !== document.body ? active : null };
    setRuntimeId(entry.id);
    store().enableWidget(entry.id); // a no-op when already enabled
  };

  const uninstall = (entry: HubEntry) => {
    store().uninstallWidget(entry.id);
    toast(`${entry.title} uninstalled`, 'info');
  };

  const onArrow = (index: number, count: number) => (e: KeyboardEvent<HTMLDivElement>) => {
    const grid = liveGrid.current;
    if (!grid) return;
    const target = arrowTarget(e.key, index, count, gridColumns(grid.getBoundingClientRect().width));
    if (target === null) return;
    e.preventDefault();
    grid.querySelectorAll<HTMLElement>('[data-hub-card]:not([hidden])')[target]?.focus();
  };

  const dragOver = (section: SectionId, index: number) => {
    if (!drag || drag.section !== section || drag.index === index) return;
    const next = reorderedBoard(store().board, drag.index, index);
    if (!next) return;
    store().reorderBoard(next);
    setDrag({ section, index });
  };

  return (
    <div
      ref={screenRef}
      className="vesk-screen-enter cyber-scroll"
      data-screen="hub-home"
      style={{ height: '100%', overflowY: 'auto', padding: `20px ${SCREEN_PADDING_X}px 28px` }}
    >
      <header style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap', marginBottom: 14 }}>
        <h1 style={{ margin: 0, font: '700 22px var(--vk-font-display)', color: 'var(--vk-fg-1)' }}>Hub</h1>
        <span className="hub-chip">{drawableIds(installed).length} installed</span>
        <span className="hub-chip">{drawableIds(enabled).length} enabled</span>
        {drawableIds(pinned).length > 0 && (
          <span className="hub-chip" style={{ color: 'var(--vk-accent)', borderColor: 'var(--vk-accent-soft)' }}>
            {drawableIds(pinned).length} pinned to chats
          </span>
        )}
        <span style={{ flex: 1 }} />
        <button type="button" className="hub-btn" onClick={() => go('call-lab')}>
          <Icon name="call" size={14} /> Call Lab
        </button>
        <button type="button" className="hub-btn hub-btn--accent" onClick={() => go('store')}>
          <Icon name="plus" size={14} /> Add Widget
        </button>
      </header>

      <SearchBar
        value={query}
        onChange={setQuery}
        name="hub-search"
        placeholder="Search widgets…"
        actions={<kbd style={{ font: '500 10px var(--vk-font-mono)', color: 'var(--vk-fg-4)', border: '1px solid var(--vk-line)', borderRadius: 4, padding: '1px 5px' }}>⌘K</kbd>}
      />
      <div role="toolbar" aria-label="Widget categories" style={{ display: 'flex', gap: 6, flexWrap: 'wrap', margin: '10px 0 16px' }}>
        {HUB_CATEGORIES.map((c) => {
          const active = c.id === category;
          return (
            <button
              key={c.id}
              type="button"
              aria-pressed={active}
              onClick={() => setCategory(c.id)}
              style={{
                padding: '5px 12px',
                borderRadius: 999,
                fontSize: 12,
                fontWeight: 500,
                cursor: 'pointer',
                border: `1px solid ${active ? 'var(--vk-accent)' : 'var(--vk-line)'}`,
                background: active ? 'var(--vk-accent-soft)' : 'transparent',
                color: active ? 'var(--vk-accent)' : 'var(--vk-fg-2)',
              }}
            >
              {c.label}
            </button>
          );
        })}
      </div>

      {loading && (
        <div data-hub-loading="" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(260px, 1fr))', gap: 12 }}>
          {[0, 1, 2, 3].map((i) => (
            <SkeletonCard key={i} />
          ))}
        </div>
      )}
      {!loading && (
        <>
          {runtimeEntry && (
            <RuntimePanel
              entry={runtimeEntry}
              pinned={pinned.includes(runtimeEntry.id)}
              onTogglePin={() => togglePin(runtimeEntry)}
              onClose={() => {
                const back = opener.current;
                opener.current = null;
                setRuntimeId(null);
                const card = back && [...document.querySelectorAll<HTMLElement>('[data-hub-card]')].find((c) => c.dataset.hubCard === back.id);
                const target = back?.element?.isConnected ? back.element : card;
                target?.focus();
              }}
            />
          )}
          {entries.length === 0 && (
            <EmptyState
              title="No widgets installed"
              subtitle="Add widgets from the App Store to build your Hub."
              icon="hub"
              action={{ label: 'Browse App Store', onClick: () => go('store') }}
            />
          )}
        </>
      )}
      {/* While the placeholders show, the cards are already built behind them, out of sight,
          and their widgets mount as their modules arrive. */}
      {built && entries.length > 0 && (
        <div hidden={loading}>
          {filtered.length === 0 && (
            <p data-hub-no-match="" style={{ color: 'var(--vk-fg-3)', fontSize: 13, padding: '24px 0', textAlign: 'center' }}>
              {noMatchText(category, query)}
            </p>
          )}
          {sections.map(
            (section) =>
              section.all.length > 0 && (
                <section key={section.id} data-hub-section={section.id} hidden={section.cards.length === 0} style={{ marginBottom: 20 }}>
                  <div style={{ display: 'flex', alignItems: 'center', gap: 10, marginBottom: 10 }}>
                    <h2 style={{ margin: 0, fontSize: 13, fontWeight: 700, color: 'var(--vk-fg-1)' }}>{section.title}</h2>
                    <span className="hub-chip">{section.cards.length}</span>
                    <span style={{ flex: 1, height: 1, background: 'var(--vk-line)' }} />
                    <span style={{ fontSize: 11, color: 'var(--vk-fg-4)' }}>{section.subtitle}</span>
                  </div>
                  <div className="hub-grid" ref={section.id === 'live' ? liveGrid : undefined}>
                    {section.all.map((entry) => {
                      const index = section.cards.indexOf(entry);
                      return (
                        <HubCard
                          key={entry.id}
                          entry={entry}
                          hidden={index < 0}
                          deferred={inView !== null && !inView.has(entry.id)}
                          mounts={mounts}
                          query={query}
                          favourite={favourites.includes(entry.id)}
                          pinned={pinned.includes(entry.id)}
                          dragging={index >= 0 && drag?.section === section.id && drag.index === index}
                          onOpen={() => open(entry)}
                          onToggleFavourite={() => store().toggleFavorite(entry.id)}
                          onTogglePin={() => togglePin(entry)}
                          onOpenManager={() => go('manager')}
                          onUninstall={() => uninstall(entry)}
                          onKeyArrow={section.id === 'live' ? onArrow(index, section.cards.length) : undefined}
                          onDragStart={() => setDrag({ section: section.id, index })}
                          onDragOver={() => dragOver(section.id, index)}
                          onDragEnd={() => setDrag(null)}
                        />
                      );
                    })}
                  </div>
                </section>
              ),
          )}
          <button
            type="button"
            onClick={() => go('store')}
            style={{
              width: '100%',
              padding: 14,
              borderRadius: 12,
              border: '1px dashed var(--vk-line-2)',
              background: 'transparent',
              color: 'var(--vk-fg-3)',
              fontSize: 12,
              cursor: 'pointer',
            }}
          >
            Browse the App Store for more widgets
          </button>
        </div>
      )}

      <footer style={{ display: 'flex', alignItems: 'center', gap: 6, marginTop: 18, fontSize: 11, color: 'var(--vk-fg-4)' }}>
        <Icon name="sync" size={12} /> Auto-refresh every 30s · Right-click any widget for options
      </footer>
    </div>
  );
}

export default HubHomeScreen;
