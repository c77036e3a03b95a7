import { useEffect, useState } from 'react';
import { Empty, Header, isRecord, onJsonWrite, readJson, RoundButton, smallButton, WidgetBody, writeJson, type WidgetProps } from '../kit';
import { DAY_MS, JUST_NOW, monthDay, timeAgo } from '../../text/timeAgo';

export const HISTORY_KEY = 'vesk-ai-history';
const REREAD_MS = 10_000;

export interface Turn {
  role: string;
  content: string;
}
export interface Conversation {
  id: string;
  model: string;
  startedAt: number;
  turns: Turn[];
}

const isTurn = (v: unknown): v is Turn => isRecord(v) && typeof v.role === 'string' && typeof v.content === 'string';
const isConversation = (v: unknown): v is Conversation =>
  isRecord(v) && typeof v.id === 'string' && typeof v.model === 'string' && typeof v.startedAt === 'number' && Array.isArray(v.turns) && v.turns.every(isTurn);

/** The stored conversations that can be read, newest first; anything but a list is none. */
export function readHistory(): Conversation[] {
  const raw = readJson<unknown>(HISTORY_KEY, []);
  if (!Array.isArray(raw)) return [];
  return raw.filter(isConversation).sort((a, b) => b.startedAt - a.startedAt);
}

export function conversationTitle(c: Conversation): string {
  const first = c.turns.find((t) => t.role === 'user');
  return first ? first.content.slice(0, 120) : '(empty)';
}

export function historyAge(t: number, now = Date.now()): string {
  return timeAgo(t, now, { fresh: JUST_NOW, suffix: '', date: { fromMs: DAY_MS, format: monthDay } });
}

const ROLE_COLOURS: Record<string, string> = { user: 'var(--vk-accent)', system: 'var(--vk-fg-3)' };

export default function AiChatHistory({ size }: WidgetProps) {
  const [list, setList] = useState<Conversation[]>(readHistory);
  const [openId, setOpenId] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    // A read replaces the list when it holds another number of conversations.
    const reread = () => {
      const fresh = readHistory();
      setList((shown) => (fresh.length !== shown.length ? fresh : shown));
    };
    reread();
    const onStorage = (e: StorageEvent) => {
      if (e.key === HISTORY_KEY || e.key === null) reread();
    };
    window.addEventListener('storage', onStorage);
    const offWrite = onJsonWrite(HISTORY_KEY, reread);
    const timer = setInterval(reread, REREAD_MS);
    return () => {
      window.removeEventListener('storage', onStorage);
      offWrite();
      clearInterval(timer);
    };
  }, []);

  const open = list.find((c) => c.id === openId);
  if (open) {
    return (
      <WidgetBody size={size}>
        <Header title={<button type="button" style={{ ...smallButton, border: 'none' }} onClick={() => setOpenId(null)}>← back</button>}>
          <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>{open.model} · {historyAge(open.startedAt)}</span>
        </Header>
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 6 }}>
          {open.turns.map((t, i) => (
            <div key={i}>
              <div style={{ fontSize: 9, color: ROLE_COLOURS[t.role] ?? 'var(--vk-accent-2)' }}>{t.role.toUpperCase()}</div>
              <div style={{ whiteSpace: 'pre-wrap', color: 'var(--vk-fg-2)' }}>{t.content}</div>
            </div>
          ))}
        </div>
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size}>
      <Header title="AI history">{list.length > 0 && <RoundButton label="×" title="Clear history" onClick={() => setAsking(true)} />}</Header>
      {asking && (
        <div role="alertdialog" aria-label="Clear history" style={{ background: 'var(--vk-bg-2)', borderRadius: 6, padding: 6, display: 'flex', flexDirection: 'column', gap: 4 }}>
          <span style={{ color: 'var(--vk-fg-1)' }}>Clear all AI chat history?</span>
          <span style={{ fontSize: 11 }}>
            {list.length} {list.length === 1 ? 'conversation' : 'conversations'} will be deleted. This cannot be undone.
          </span>
          <div style={{ display: 'flex', gap: 4, justifyContent: 'flex-end' }}>
            <button type="button" style={smallButton} onClick={() => setAsking(false)}>Cancel</button>
            <button
              type="button"
              style={{ ...smallButton, color: 'var(--vk-bad)' }}
              onClick={() => {
                writeJson(HISTORY_KEY, []);
                setList([]);
                setAsking(false);
              }}
            >
              Clear
            </button>
          </div>
        </div>
      )}
      {list.length === 0 ? (
        <Empty>no conversations yet</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 3 }}>
          {list.map((c) => (
            <button key={c.id} type="button" data-conversation={c.id} onClick={() => setOpenId(c.id)} style={{ display: 'flex', flexDirection: 'column', gap: 2, padding: '4px 6px', border: 'none', borderRadius: 6, background: 'var(--vk-bg-1)', color: 'var(--vk-fg-2)', textAlign: 'left', cursor: 'pointer' }}>
              <span style={{ display: 'flex', gap: 6, width: '100%' }}>
                <span style={{ flex: 1, color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{conversationTitle(c)}</span>
                <span style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>{historyAge(c.startedAt)}</span>
              </span>
              {size !== 'small' && (
                <span style={{ display: 'flex', gap: 6, fontSize: 10, color: 'var(--vk-fg-4)' }}>
                  <span style={{ color: 'var(--vk-accent-2)' }}>{c.model}</span>
                  <span>{c.turns.length} turn{c.turns.length === 1 ? '' : 's'}</span>
                </span>
              )}
            </button>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
