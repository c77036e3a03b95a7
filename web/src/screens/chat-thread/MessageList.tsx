import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { PillRow } from '../../components/PillRow';
import { SkeletonCard } from '../../components/SkeletonCard';
import { useChatStore, type MessageRecord } from '../../stores';
import { MessageRow, type BubbleVariant } from './MessageRow';
import { THREAD_COMMANDS, groupMessages } from './threadModel';
import { threadItems, type ThreadItem } from './threadItems';
import { useVirtualWindow } from './useVirtualWindow';
import { messageMenu } from './messageMenu';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';

export const SCROLL_BUTTON_DISTANCE = 200;
const NO_TYPING: string[] = [];

export interface MessageListProps {
  chatId: string;
  ai: boolean;
  messages: readonly MessageRecord[];
  ownSenderId: string;
  loading: boolean;
}

function TypingRow({ ai }: { ai: boolean }) {
  return (
    <div className="vesk-typing-row" aria-live="polite">
      <Orb size="sm" variant={ai ? 'agent' : 'human'} />
      <div>
        <div className="vesk-typing-row__label">typing</div>
        <div className="vesk-typing-dots" aria-hidden="true">
          <span />
          <span />
          <span />
        </div>
      </div>
    </div>
  );
}

// Heights of rows not drawn yet, close to what they measure (fewer corrections while scrolling).
const estimateOf = (items: readonly ThreadItem[], own: string) => (i: number) => {
  const item = items[i];
  if (item.kind !== 'message') return 36;
  const text = item.message.plaintext;
  const outgoing = item.message.senderId === own;
  return (
    55 +
    (item.groupEnd ? 6 : 0) +
    (outgoing ? 17 : item.leads ? 18 : 0) +
    Math.floor(text.length / 70) * 20 +
    (text.includes('```') ? 60 : 0) +
    (text.includes('http') ? 34 : 0)
  );
};

interface ThreadItemViewProps {
  item: ThreadItem;
  measure: (el: HTMLElement | null) => void;
  variant: BubbleVariant | null;
  ownSenderId: string;
  quoted: MessageRecord | null;
  reactions: Record<string, string[]> | undefined;
}

// Memoised with a ref that stays the same: a scrolled frame draws only the items that came
// into the window, and a redraw after measuring touches none of them.
const ThreadItemView = memo(function ThreadItemView({ item, measure, variant, ownSenderId, quoted, reactions }: ThreadItemViewProps) {
  let body;
  if (item.kind === 'date') {
    body = (
      <div className="vesk-date-divider" role="separator">
        <span>{item.label}</span>
      </div>
    );
  } else if (item.kind === 'time') {
    body = <div className="vesk-time-line">{item.label}</div>;
  } else {
    body = (
      <MessageRow
        message={item.message}
        position={item.position}
        variant={variant ?? 'incoming'}
        leads={item.leads}
        ownSenderId={ownSenderId}
        quoted={quoted}
        reactions={reactions}
      />
    );
  }
  const gap = item.kind === 'message' && item.groupEnd ? ' vesk-thread-item--group-end' : '';
  return (
    <div ref={measure} className={`vesk-thread-item${gap}`}>
      {body}
    </div>
  );
});

export function MessageList({ chatId, ai, messages, ownSenderId, loading }: MessageListProps) {
  const area = useRef<HTMLDivElement>(null);
  const shownChat = useRef<string | null>(null);
  const [farFromEnd, setFarFromEnd] = useState(false);
  const typing = useChatStore((s) => s.typingByChatId[chatId] ?? NO_TYPING);
  const reactions = useChatStore((s) => s.reactionsByMessageId);
  const byId = useMemo(() => new Map(messages.map((m) => [m.messageId, m] as const)), [messages]);
  const items = useMemo(() => threadItems(groupMessages(messages), Date.now()), [messages]);
  const keys = useMemo(() => items.map((i) => i.key), [items]);
  const estimate = useMemo(() => estimateOf(items, ownSenderId), [items, ownSenderId]);
  const { range, measureRef, scrollToEnd, isAtEnd } = useVirtualWindow(area, keys, estimate);
  const shownList = useRef<{ newest: string | null; length: number }>({ newest: null, length: 0 });
  const [menuFor, setMenuFor] = useState<MessageRecord | null>(null);
  const byIdRef = useRef(byId);
  byIdRef.current = byId;
  // Picks the row under the pointer before the menu opens. A deleted row, or the area outside
  // the rows, opens no menu of ours: the event is stopped on its way down, before the menu's
  // own handler sees it.
  useEffect(() => {
    const el = area.current;
    if (!el) return undefined;
    const onContextMenu = (e: Event) => {
      const row = e.target instanceof Element ? e.target.closest<HTMLElement>('[data-menu][data-message-id]') : null;
      const message = row ? byIdRef.current.get(row.dataset.messageId ?? '') : undefined;
      if (!message || message.deleted) {
        e.stopPropagation();
        return;
      }
      setMenuFor(message);
    };
    // From the keyboard (menu key, Shift+F10 on the focused list) the menu is the newest message's.
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'ContextMenu' && !(e.shiftKey && e.key === 'F10')) return;
      const list = [...byIdRef.current.values()];
      const newest = list.reverse().find((m) => !m.deleted);
      if (!newest) {
        e.stopPropagation();
        return;
      }
      setMenuFor(newest);
    };
    el.addEventListener('contextmenu', onContextMenu, true);
    el.addEventListener('keydown', onKeyDown, true);
    return () => {
      el.removeEventListener('contextmenu', onContextMenu, true);
      el.removeEventListener('keydown', onKeyDown, true);
    };
  }, []);
  const menuItems = menuFor ? messageMenu(menuFor, menuFor.senderId === ownSenderId, ownSenderId) : [];
  // A chat first shown opens at its newest message. After that only a new message at the end
  // moves the view, smoothly, and only when the reader was at the end or wrote it; receipts,
  // status changes, deletions and late older messages leave a reader (and an open menu) alone.
  // What the view does after a draw is decided with the draw but done in the next animation
  // frame, before that frame is painted: reading the scroller's size in the draw itself would lay
  // the page out in the middle of a send or a receive, and the frame lays it out anyway.
  const settle = useRef<{ frame: number; follow: boolean; arrived: boolean }>({ frame: 0, follow: false, arrived: false });
  useLayoutEffect(() => {
    if (loading) return;
    const first = shownChat.current !== chatId;
    shownChat.current = chatId;
    const newest = messages.length > 0 ? messages[messages.length - 1] : null;
    const before = shownList.current;
    shownList.current = { newest: newest?.messageId ?? null, length: messages.length };
    const due = settle.current;
    if (first) {
      if (due.frame) cancelAnimationFrame(due.frame);
      settle.current = { frame: 0, follow: false, arrived: false };
      scrollToEnd('auto');
      return;
    }
    const arrived = newest !== null && newest.messageId !== before.newest && messages.length > before.length;
    due.arrived ||= arrived;
    due.follow ||= arrived && (newest.senderId === ownSenderId || isAtEnd());
    if (due.frame) return;
    due.frame = requestAnimationFrame(() => {
      const { follow, arrived: grew } = settle.current;
      settle.current = { frame: 0, follow: false, arrived: false };
      if (follow) {
        scrollToEnd('smooth');
        return;
      }
      const el = area.current;
      if (!el) return;
      const distance = el.scrollHeight - el.scrollTop - el.clientHeight;
      // A reader at the end stays there when what is drawn grew without a new message.
      if (!grew && isAtEnd() && distance > 1) scrollToEnd('auto');
      else setFarFromEnd(distance > SCROLL_BUTTON_DISTANCE);
    });
  }, [messages, loading, chatId]);
  useEffect(
    () => () => {
      if (settle.current.frame) cancelAnimationFrame(settle.current.frame);
      settle.current = { frame: 0, follow: false, arrived: false };
    },
    [],
  );
  useEffect(() => {
    const el = area.current;
    if (!el) return undefined;
    const onScroll = () => {
      setFarFromEnd(el.scrollHeight - el.scrollTop - el.clientHeight > SCROLL_BUTTON_DISTANCE);
    };
    el.addEventListener('scroll', onScroll, { passive: true });
    return () => el.removeEventListener('scroll', onScroll);
  }, []);

  const start = range?.start ?? 0;
  const end = range?.end ?? items.length;

  const drawn = [];
  for (let i = start; i < end; i += 1) {
    const item = items[i];
    const m = item.kind === 'message' ? item.message : null;
    drawn.push(
      <ThreadItemView
        key={item.key}
        item={item}
        measure={measureRef(item.key)}
        variant={m === null ? null : m.senderId === ownSenderId ? 'outgoing' : ai ? 'agent' : 'incoming'}
        ownSenderId={ownSenderId}
        quoted={m?.replyTo ? (byId.get(m.replyTo) ?? null) : null}
        reactions={m ? reactions[m.messageId] : undefined}
      />,
    );
  }

  return (
    <div className="vesk-thread__scroll-wrap">
      <WidgetContextMenu items={menuItems}>
      <div ref={area} className="vesk-thread__messages cyber-scroll" role="log" aria-label="Messages" tabIndex={0}>
        {loading ? (
          <div className="vesk-thread__skeleton">
            <SkeletonCard />
            <SkeletonCard />
            <SkeletonCard />
          </div>
        ) : messages.length === 0 ? (
          <p className="vesk-thread__none">No messages yet. Say hi!</p>
        ) : (
          <>
            {range && <div style={{ height: range.top }} aria-hidden="true" />}
            {drawn}
            {range && <div style={{ height: range.bottom }} aria-hidden="true" />}
          </>
        )}
        {!loading && typing.length > 0 && <TypingRow ai={ai} />}
        {!loading && ai && <PillRow variant="command" items={THREAD_COMMANDS.map((c) => ({ id: c.id, label: c.label }))} />}
      </div>
      </WidgetContextMenu>
      {farFromEnd && (
        <button type="button" className="vesk-scroll-bottom" aria-label="Scroll to bottom" onClick={() => scrollToEnd('smooth')}>
          <Icon name="chevron-down" size={18} />
        </button>
      )}
    </div>
  );
}
