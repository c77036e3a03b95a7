// What the hub home shows, computed from the widget store: entries, filter, pin state and the
// keyboard grid's geometry. Pure functions, so the screen stays a thin view.
import { getWidgetMeta, type WidgetTier } from '../../widgets/catalogue';
import { widgetRegistry } from '../../widgets/registry';
import type { BoardSlot } from '../../stores/widgetStore';

export interface HubEntry {
  id: string;
  title: string;
  category: string;
  description: string;
  tier: WidgetTier;
  icon: string;
}

/** Widgets that draw their own title: their cards have no header row. */
export const HEADERLESS = new Set(['call-readiness', 'quorin-readiness', 'hyperliquid-dashboard', 'x-feed']);

/** Components that show only fixed or generated sample figures: their cards say "Sample", not "Live". */
const SAMPLE_COMPONENTS = new Set(['Portfolio', 'DeFiPositions', 'WhaleAlerts', 'XFeed']);

export function showsSampleData(id: string): boolean {
  const component = widgetRegistry.get(id)?.component;
  return component !== undefined && SAMPLE_COMPONENTS.has(component);
}

export const HUB_CATEGORIES: Array<{ id: string; label: string }> = [
  { id: 'all', label: 'All' },
  { id: 'essentials', label: 'Essentials' },
  { id: 'crypto', label: 'Crypto' },
  { id: 'system', label: 'System' },
  { id: 'productivity', label: 'Productivity' },
  { id: 'communication', label: 'Comm' },
  { id: 'ai-dev', label: 'AI / Dev' },
  { id: 'security', label: 'Security' },
  { id: 'media', label: 'Media' },
];

export function categoryColour(category: string): string {
  if (category === 'system' || category === 'ai-dev' || category === 'security') return 'var(--vk-accent-2)';
  if (category === 'crypto' || category === 'media') return 'var(--vk-warn)';
  return 'var(--vk-accent)';
}

/** "crypto_tracker" → "Crypto Tracker". */
export function titleFromId(id: string): string {
  return id
    .replace(/[-_]/g, ' ')
    .split(' ')
    .map((w) => (w ? w[0].toUpperCase() + w.slice(1) : w))
    .join(' ');
}

/** One entry per installed id the system knows, in installation order. */
export function hubEntries(installed: readonly string[]): HubEntry[] {
  const out: HubEntry[] = [];
  for (const id of installed) {
    const meta = getWidgetMeta(id);
    if (meta) {
      out.push({ id, title: meta.name, category: meta.category, description: meta.description, tier: meta.tier, icon: meta.icon });
    } else if (widgetRegistry.has(id)) {
      out.push({ id, title: titleFromId(id), category: 'essentials', description: 'Installed widget', tier: 'real', icon: 'hub' });
    }
  }
  return out;
}

export function matchesHub(entry: HubEntry, category: string, query: string): boolean {
  if (category !== 'all' && entry.category !== category) return false;
  const q = query.trim().toLowerCase();
  if (q === '') return true;
  return [entry.title, entry.category, entry.description].some((t) => t.toLowerCase().includes(q));
}

export function noMatchText(category: string, query: string): string {
  const q = query.trim();
  return q !== '' ? `No widgets match "${q}".` : `No widgets match category "${category}".`;
}

/** The ids the chat thread shows as pinned: the first four enabled. */
export function pinnedIds(enabled: readonly string[]): string[] {
  return [...new Set(enabled.slice(0, 4))];
}

export type PinOutcome =
  | { action: 'disable'; toast: string; kind: 'info' }
  | { action: 'enable'; toast: string; kind: 'success' | 'info' }
  | { action: 'none'; toast: string; kind: 'info' };

export const fourPinnedText = (title: string) => `Four widgets are already pinned to chats — ${title} is enabled but not pinned`;

/**
 * The pin toggle follows the first four enabled ids, as its labels do: a pinned widget is
 * unpinned; any other is enabled, and only reported as pinned when it really lands in the four.
 */
export function pinToggle(id: string, title: string, enabled: readonly string[]): PinOutcome {
  const pinned = pinnedIds(enabled);
  if (pinned.includes(id)) return { action: 'disable', toast: `${title} unpinned from chats`, kind: 'info' };
  if (enabled.includes(id)) return { action: 'none', toast: fourPinnedText(title), kind: 'info' };
  if (pinned.length >= 4) return { action: 'enable', toast: fourPinnedText(title), kind: 'info' };
  return { action: 'enable', toast: `${title} pinned to chats`, kind: 'success' };
}

/** Columns of a card grid as laid out: auto-filled 280 px columns with 12 px gaps. */
export function gridColumns(width: number): number {
  return Math.max(1, Math.floor((width + 12) / 292));
}

/** A row of cards in the grid: the card's height and the gap below it. */
export const CARD_ROW_PX = 332;

/**
 * The cards within the first `height` pixels of the hub's sections, `columns` to a row: each
 * section is its shown ids in order and starts a row of its own. Counted as if the sections
 * began at the top, so that a card half in view is counted too.
 */
export function cardsInView(sections: readonly (readonly string[])[], columns: number, height: number): Set<string> {
  const inView = new Set<string>();
  let rows = Math.max(1, Math.ceil(height / CARD_ROW_PX));
  for (const ids of sections) {
    if (rows <= 0) break;
    for (const id of ids.slice(0, rows * columns)) inView.add(id);
    rows -= Math.ceil(ids.length / columns);
  }
  return inView;
}

/** Where an arrow key moves the focus in a grid of `count` cards, or null for other keys. */
export function arrowTarget(key: string, index: number, count: number, columns: number): number | null {
  const step = key === 'ArrowRight' ? 1 : key === 'ArrowLeft' ? -1 : key === 'ArrowDown' ? columns : key === 'ArrowUp' ? -columns : null;
  if (step === null) return null;
  return Math.min(count - 1, Math.max(0, index + step));
}

/** The board after dragging the slot at `from` (in index order) over position `to`; null when there is none. */
export function reorderedBoard(board: readonly BoardSlot[], from: number, to: number): BoardSlot[] | null {
  const sorted = [...board].sort((a, b) => a.index - b.index);
  if (from < 0 || from >= sorted.length) return null;
  const [moved] = sorted.splice(from, 1);
  sorted.splice(Math.min(Math.max(0, to), sorted.length), 0, moved);
  return sorted.map((slot, index) => ({ ...slot, index }));
}
