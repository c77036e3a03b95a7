// A merged timeline of news feeds, each read through a public CORS proxy first and then
// directly. Feed XML is parsed into an inert document and descriptions are reduced to text
// there: nothing from a feed is ever set as markup in our page.
import { useState } from 'react';
import { bodyPadding, fetchFirstOf, Icon, NUMERIC, openLink, serviceUrl, usePoll, useStripForm, type WidgetProps } from '../kit';
import { timeAgo } from '../../text/timeAgo';

export const RSS_REFRESH_MS = 900_000;
export const ENTRIES_PER_FEED = 20;
const DESCRIPTION_MAX = 200;

export interface Feed {
  name: string;
  url: string;
}

export interface FeedItem {
  id: string;
  title: string;
  link: string;
  description: string;
  source: string;
  pubDate: number;
  read: boolean;
}

export const DEFAULT_FEEDS = (): Feed[] => [
  { name: 'Hacker News', url: serviceUrl('newsHackerNews', '/frontpage') },
  { name: 'TechCrunch', url: serviceUrl('newsTechCrunch', '/feed/') },
];

const firstText = (entry: Element, names: string[]): Element | null => {
  for (const name of names) {
    const found = entry.getElementsByTagName(name)[0];
    if (found) return found;
  }
  return null;
};

/** Text of markup, read in a document of its own that never runs or loads anything. */
function plainText(html: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  return (doc.body.textContent ?? '').trim();
}

/** The first 20 `item`/`entry` elements of an RSS 2.0 or Atom text, in document order. */
export function parseFeed(xml: string, feed: Feed, fetchedAt: number): FeedItem[] {
  const doc = new DOMParser().parseFromString(xml, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length > 0) return [];
  const entries = [...doc.querySelectorAll('item, entry')].slice(0, ENTRIES_PER_FEED);
  return entries.map((entry, i) => {
    const linkEl = entry.getElementsByTagName('link')[0];
    const linkText = linkEl?.textContent?.trim() ?? '';
    const dateText = firstText(entry, ['pubDate', 'published', 'updated'])?.textContent?.trim() ?? '';
    const parsed = dateText ? Date.parse(dateText) : Number.NaN;
    return {
      id: `${feed.name}-${i}`,
      title: entry.getElementsByTagName('title')[0]?.textContent?.trim() ?? '',
      link: linkText || (linkEl?.getAttribute('href')?.trim() ?? ''),
      description: plainText(firstText(entry, ['description', 'summary', 'content'])?.textContent ?? '').slice(0, DESCRIPTION_MAX),
      source: feed.name,
      pubDate: Number.isFinite(parsed) ? parsed : fetchedAt,
      read: false,
    };
  });
}

/**
 * The proxy route, then the feed's own address, both within one request limit; the first success
 * is final, even when empty. Rejects when neither answers.
 */
export function fetchFeed(feed: Feed, fetchedAt: number): Promise<FeedItem[]> {
  const routes = [serviceUrl('corsProxy', `/raw?url=${encodeURIComponent(feed.url)}`), feed.url];
  return fetchFirstOf(routes, async (res) => {
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    return parseFeed(await res.text(), feed, fetchedAt);
  });
}

export interface Timeline {
  items: FeedItem[];
  /** The names of the feeds that did not answer. */
  failed: string[];
}

/** Every feed's items, newest first; rejects only when no feed answered. */
export async function fetchTimeline(feeds: readonly Feed[], now: number): Promise<Timeline> {
  const answers = await Promise.allSettled(feeds.map((f) => fetchFeed(f, now)));
  const failed = feeds.filter((_, i) => answers[i].status === 'rejected').map((f) => f.name);
  if (feeds.length > 0 && failed.length === feeds.length) throw new Error(feeds.length === 1 ? 'the feed did not answer' : 'no feed answered');
  const items = answers.flatMap((a) => (a.status === 'fulfilled' ? a.value : []));
  return { items: items.sort((a, b) => b.pubDate - a.pubDate), failed };
}

export function itemAge(pubDate: number, now: number): string {
  return timeAgo(pubDate, now, { smallest: 'm' });
}

/** A feed added by address is named by its host, or by the whole text when it is no address. */
export function feedFromInput(text: string): Feed | null {
  const url = text.trim();
  if (url === '') return null;
  try {
    return { name: new URL(url).hostname || url, url };
  } catch {
    return { name: url, url };
  }
}

const SHOWN = { small: 15, medium: 8, large: 15 } as const;

export default function RssReader({ size }: WidgetProps) {
  const [feeds, setFeeds] = useState<Feed[]>(DEFAULT_FEEDS);
  const [adding, setAdding] = useState(false);
  const [draft, setDraft] = useState('');
  const poll = usePoll(() => fetchTimeline(feeds, Date.now()), RSS_REFRESH_MS, { key: feeds.map((f) => f.url).join('\n') });
  const items = poll.data?.items ?? [];
  // The items opened belong to the timeline they were opened in: a new timeline starts unread.
  const [opened, setOpened] = useState<{ of: Timeline | undefined; ids: ReadonlySet<string> }>({ of: undefined, ids: new Set() });
  const readIds = opened.of === poll.data ? opened.ids : new Set<string>();
  const markRead = (itemId: string) => setOpened((o) => ({ of: poll.data, ids: new Set(o.of === poll.data ? o.ids : []).add(itemId) }));

  const add = () => {
    const feed = feedFromInput(draft);
    if (!feed) return;
    setFeeds((f) => [...f, feed]);
    setDraft('');
    setAdding(false);
  };

  // The strip's 60 px tile: the newest item's title on one line and the failure line with its
  // retry; the feeds are managed in the hub.
  const strip = useStripForm();
  const now = Date.now();
  const shown = items.slice(0, strip ? 1 : (SHOWN[size as keyof typeof SHOWN] ?? 15));
  const names = [...new Map(feeds.map((f) => [f.url, f])).values()];
  return (
    <div data-widget="rss-reader" style={{ padding: strip ? 4 : bodyPadding(size), display: 'flex', flexDirection: 'column', gap: strip ? 2 : 6 }}>
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 6 }}>
        {shown.length === 0 && !poll.error && <li style={{ fontSize: 11, color: 'var(--vk-fg-3)' }}>{poll.busy ? 'loading…' : 'no items'}</li>}
        {shown.map((item, place) => (
          // Items of two feeds of one host share an id; the place keeps each on screen once.
          <li key={`${item.id}#${place}`} data-testid="rss-item" style={{ opacity: readIds.has(item.id) ? 0.5 : 1 }}>
            <button
              type="button"
              onClick={() => {
                markRead(item.id);
                void openLink(item.link);
              }}
              style={{ display: 'flex', flexDirection: 'column', gap: 2, width: '100%', minHeight: strip ? 22 : undefined, justifyContent: 'center', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', textAlign: 'left', cursor: 'pointer' }}
            >
              <span style={{ fontSize: 12, fontWeight: 600, ...(strip ? { maxWidth: '100%', overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' } : {}) }}>{item.title}</span>
              {!strip && (
                <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
                  {item.source} · {itemAge(item.pubDate, now)}
                </span>
              )}
              {item.description && !strip && <span style={{ fontSize: 11, color: 'var(--vk-fg-2)' }}>{item.description}</span>}
            </button>
          </li>
        ))}
      </ul>
      {(poll.error || (poll.data && poll.data.failed.length > 0)) && !poll.busy && (
        <div role="alert" style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 10, color: 'var(--vk-warn)' }}>
          <span style={{ flex: 1, minWidth: 0, ...(strip ? { overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' } : {}) }}>{poll.error ?? `${poll.data!.failed.join(', ')} did not answer`}</span>
          <button type="button" onClick={poll.refresh} style={{ fontSize: 10, flexShrink: 0, ...(strip ? { minHeight: 22, minWidth: 44 } : {}), borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'none', color: 'var(--vk-accent)', cursor: 'pointer' }}>
            Retry
          </button>
        </div>
      )}
      {!strip && (
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 4 }}>
        {names.map((f) => (
          <span key={f.url} style={{ display: 'inline-flex', alignItems: 'center', gap: 4, padding: '1px 6px', borderRadius: 999, border: '1px solid var(--vk-line-2)', fontSize: 10 }}>
            {f.name}
            <button
              type="button"
              aria-label={`Remove ${f.name}`}
              onClick={() => setFeeds((list) => list.filter((x) => x.url !== f.url))}
              style={{ padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-3)', cursor: 'pointer' }}
            >
              ×
            </button>
          </span>
        ))}
        <button type="button" title="Refresh" aria-label="Refresh" onClick={poll.refresh} style={{ display: 'inline-flex', border: 0, background: 'none', color: 'var(--vk-accent)', cursor: 'pointer' }}>
          <Icon name="sync" size={12} />
        </button>
        <button type="button" title="Add feed" aria-label="Add feed" onClick={() => setAdding((a) => !a)} style={{ border: 0, background: 'none', color: 'var(--vk-accent)', cursor: 'pointer' }}>
          +
        </button>
      </div>
      )}
      {adding && !strip && (
        <div style={{ display: 'flex', gap: 4 }}>
          <input
            autoFocus
            placeholder="Feed URL"
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.nativeEvent.isComposing) add();
              if (e.key === 'Escape') setAdding(false);
            }}
            style={{ flex: 1, minWidth: 0, fontSize: 11, padding: '2px 6px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'transparent', color: 'var(--vk-fg-1)' }}
          />
          <button type="button" onClick={add} style={{ fontSize: 11, borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'none', color: 'var(--vk-accent)', cursor: 'pointer' }}>
            Add
          </button>
        </div>
      )}
    </div>
  );
}
