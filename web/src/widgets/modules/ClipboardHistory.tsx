import { useCallback, useRef, useState } from 'react';
import { copyText, Empty, field, Header, Icon, NUMERIC, plainButton, usePoll, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { DAY_MS, JUST_NOW, timeAgo } from '../../text/timeAgo';

export type ClipType = 'text' | 'url' | 'code';
export interface ClipItem {
  id: string;
  text: string;
  type: ClipType;
  timestamp: number;
  pinned: boolean;
}

const KEEP = 50;
const ROWS = { small: 4, medium: 8, large: 14 } as const;
const TYPE_COLOURS: Record<ClipType, string> = { text: 'var(--vk-fg-3)', url: 'var(--vk-accent-2)', code: 'var(--vk-accent)' };

export function clipType(text: string): ClipType {
  if (/^https?:\/\/\S+$/.test(text.trim())) return 'url';
  if (/[{}[\]();]/.test(text) && /\n/.test(text)) return 'code';
  return 'text';
}

export function clipAge(t: number, now = Date.now()): string {
  return timeAgo(t, now, { fresh: JUST_NOW, date: { fromMs: DAY_MS, format: (at) => new Date(at).toLocaleDateString() } });
}

/** The list after a clipboard read: a new text at the head, unless blank, just seen or listed. */
export function addClip(items: ClipItem[], text: string, lastSeen: string | null, now = Date.now()): ClipItem[] {
  if (!text.trim() || text === lastSeen || items.some((i) => i.text === text)) return items;
  return [{ id: `clip-${now}`, text, type: clipType(text), timestamp: now, pinned: false }, ...items].slice(0, KEEP);
}

export default function ClipboardHistory({ size }: WidgetProps) {
  const [items, setItems] = useState<ClipItem[]>([]);
  const [query, setQuery] = useState('');
  const strip = useStripForm();
  const lastSeen = useRef<string | null>(null);

  const read = useCallback(async () => {
    const text = await navigator.clipboard.readText();
    const seen = lastSeen.current;
    lastSeen.current = text;
    setItems((list) => addClip(list, text, seen));
  }, []);
  usePoll(read, 2000);

  // Copying a listed text makes it the last seen, so the next read does not add it again.
  const reuse = (text: string) => {
    lastSeen.current = text;
    void copyText(text).catch(() => {});
  };

  const q = query.toLowerCase();
  const shown = items
    .filter((i) => !q || i.text.toLowerCase().includes(q))
    .sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.timestamp - a.timestamp)
    .slice(0, ROWS[size]);
  if (strip) {
    // The strip's 60 px tile (named above it): the newest two texts, one line each, copied again on a click.
    return (
      <WidgetBody size={size} style={{ gap: 2 }}>
        {items.length === 0 ? (
          <div style={{ fontSize: 11, color: 'var(--vk-fg-4)' }}>nothing copied yet</div>
        ) : (
          shown.slice(0, 2).map((i) => (
            <button
              key={i.id}
              type="button"
              data-clip={i.type}
              title={`Copy again: ${i.text.slice(0, 200)}`}
              onClick={() => reuse(i.text)}
              style={{ ...plainButton, textAlign: 'left', height: 22, flexShrink: 0, padding: '0 6px', borderRadius: 4, background: 'var(--vk-bg-1)', color: 'var(--vk-fg-2)', fontSize: 11, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}
            >
              {i.text}
            </button>
          ))
        )}
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <Header title="Clipboard"><span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{items.length}</span></Header>
      <input aria-label="Search clipboard" placeholder="search..." value={query} onChange={(e) => setQuery(e.target.value)} style={field} />
      {items.length === 0 ? (
        <Empty>nothing copied yet</Empty>
      ) : shown.length === 0 ? (
        <Empty>no matches</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 3 }}>
          {shown.map((i) => (
            <div
              key={i.id}
              data-clip={i.type}
              role="button"
              tabIndex={0}
              onClick={() => reuse(i.text)}
              onKeyDown={(e) => e.key === 'Enter' && reuse(i.text)}
              style={{ background: 'var(--vk-bg-1)', borderRadius: 6, padding: '4px 6px', cursor: 'pointer' }}
            >
              <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 9 }}>
                <span style={{ textTransform: 'uppercase', color: TYPE_COLOURS[i.type] }}>{i.type}</span>
                <span style={{ flex: 1, color: 'var(--vk-fg-4)' }}>{clipAge(i.timestamp)}</span>
                <button type="button" title={i.pinned ? 'Unpin' : 'Pin'} style={{ ...plainButton, opacity: i.pinned ? 1 : 0.4 }} onClick={(e) => { e.stopPropagation(); setItems((l) => l.map((x) => (x.id === i.id ? { ...x, pinned: !x.pinned } : x))); }}><Icon name="pin" size={12} /></button>
                <button type="button" title="Remove" style={plainButton} onClick={(e) => { e.stopPropagation(); setItems((l) => l.filter((x) => x.id !== i.id)); }}>x</button>
              </div>
              <div style={{ ...(i.type === 'code' ? NUMERIC : {}), fontSize: 11, color: 'var(--vk-fg-2)', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', display: '-webkit-box', WebkitLineClamp: 3, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>{i.text}</div>
            </div>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
