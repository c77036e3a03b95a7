import { useRef, useState } from 'react';
import { Empty, field, Header, imageUrl, isRecord, openLink, plainButton, readItems, RoundButton, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export interface Bookmark {
  id: string;
  url: string;
  title: string;
  tag: string;
}

const isBookmark = (v: unknown): v is Bookmark =>
  isRecord(v) && typeof v.id === 'string' && typeof v.url === 'string' && typeof v.title === 'string' && typeof v.tag === 'string';
const isBookmarks = readItems(isBookmark);

/** The stored form of a typed address and folder, or null when the address is blank. */
export function normaliseBookmark(rawUrl: string, rawFolder: string, now = Date.now()): Bookmark | null {
  let url = rawUrl.trim();
  if (!url) return null;
  if (!url.startsWith('http')) url = `https://${url}`;
  let title: string;
  try {
    title = new URL(url).hostname.replace(/^www\./, '');
  } catch {
    title = url;
  }
  return { id: `bm-${now}`, url, title, tag: rawFolder.trim() || 'Unsorted' };
}

/** The list with a bookmark swapped with its neighbour in its folder (`step` −1: up, 1: down); unchanged at a folder's end. */
export function moveWithinFolder(list: readonly Bookmark[], bookmarkId: string, step: -1 | 1 | number): Bookmark[] {
  const from = list.findIndex((b) => b.id === bookmarkId);
  if (from < 0) return [...list];
  let to = from + step;
  while (to >= 0 && to < list.length && list[to].tag !== list[from].tag) to += step;
  if (to < 0 || to >= list.length) return [...list];
  const next = [...list];
  [next[from], next[to]] = [next[to], next[from]];
  return next;
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

export default function Bookmarks({ id, size }: WidgetProps) {
  const [list, setList, , setAside] = useStoredJson<Bookmark[]>(`vesk-bookmarks-${id}`, () => [], isBookmarks, { writeAtMount: true });
  const [adding, setAdding] = useState(false);
  const [url, setUrl] = useState('');
  const [folder, setFolder] = useState('');
  const dragged = useRef<number | null>(null);

  const add = () => {
    const b = normaliseBookmark(url, folder);
    if (!b) return;
    setList((l) => [...l, b]);
    setUrl('');
    setFolder('');
    setAdding(false);
  };

  const folders: string[] = [];
  for (const b of list) if (!folders.includes(b.tag)) folders.push(b.tag);

  return (
    <WidgetBody size={size}>
      <Header title="Bookmarks">{!adding && <RoundButton label="+" title="Add bookmark" onClick={() => setAdding(true)} />}</Header>
      <SetAsideNote count={setAside} />
      {adding && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
          <input autoFocus placeholder="URL" aria-label="URL" value={url} onChange={(e) => setUrl(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && add()} style={field} />
          <input placeholder="Folder (optional)" aria-label="Folder (optional)" value={folder} onChange={(e) => setFolder(e.target.value)} style={field} />
          <button type="button" style={smallButton} onClick={add}>Add</button>
        </div>
      )}
      {list.length === 0 ? (
        <Empty>no bookmarks yet</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 2 }}>
          {folders.map((f) => (
            <div key={f}>
              {folders.length > 1 && <div style={{ fontSize: 10, textTransform: 'uppercase', color: 'var(--vk-fg-4)', margin: '4px 0 2px' }}>{f}</div>}
              {list.map((b, index) =>
                b.tag !== f ? null : (
                  <div
                    key={b.id}
                    draggable
                    data-bookmark={b.id}
                    onDragStart={() => { dragged.current = index; }}
                    onDragOver={(e) => {
                      e.preventDefault();
                      const from = dragged.current;
                      if (from === null || from === index) return;
                      setList((l) => {
                        const next = [...l];
                        const [moved] = next.splice(from, 1);
                        next.splice(index, 0, moved);
                        return next;
                      });
                      dragged.current = index;
                    }}
                    onDragEnd={() => { dragged.current = null; }}
                    onClick={() => void openLink(b.url)}
                    role="link"
                    tabIndex={0}
                    title="Enter: open · Alt+↑ / Alt+↓: move"
                    aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown"
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') void openLink(b.url);
                      const step = e.altKey ? ({ ArrowUp: -1, ArrowDown: 1 } as Record<string, number>)[e.key] : undefined;
                      if (step === undefined) return;
                      e.preventDefault();
                      e.stopPropagation();
                      const target = e.currentTarget;
                      setList((l) => moveWithinFolder(l, b.id, step));
                      // The row keeps the focus as it moves (React keeps its element by key).
                      requestAnimationFrame(() => target.focus());
                    }}
                    style={{ display: 'flex', alignItems: 'center', gap: 6, padding: '3px 4px', borderRadius: 6, cursor: 'pointer' }}
                  >
                    <img
                      alt=""
                      width={16}
                      height={16}
                      src={imageUrl('siteIcons', `/s2/favicons?domain=${encodeURIComponent(hostOf(b.url))}&sz=32`)}
                      onError={(e) => { e.currentTarget.style.visibility = 'hidden'; }}
                    />
                    <div style={{ flex: 1, minWidth: 0 }}>
                      <div style={{ color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{b.title}</div>
                      <div style={{ fontSize: 10, color: 'var(--vk-fg-4)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{b.url}</div>
                    </div>
                    <button type="button" title="Delete" style={plainButton} onClick={(e) => { e.stopPropagation(); setList((l) => l.filter((x) => x.id !== b.id)); }}>×</button>
                  </div>
                ),
              )}
            </div>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
