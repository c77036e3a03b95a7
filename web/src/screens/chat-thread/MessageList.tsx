import { Fragment, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { PillRow } from '../../components/PillRow';
import { SkeletonCard } from '../../components/SkeletonCard';
import { useChatStore, type MessageRecord } from '../../stores';
import { MessageRow, type BubbleVariant } from './MessageRow';
import { THREAD_COMMANDS, dividerBefore, groupMessages, groupPosition } from './threadModel';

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

export function MessageList({ chatId, ai, messages, ownSenderId, loading }: MessageListProps) {
  const area = useRef<HTMLDivElement>(null);
  const [farFromEnd, setFarFromEnd] = useState(false);
  const typing = useChatStore((s) => s.typingByChatId[chatId] ?? NO_TYPING);
  const reactions = useChatStore((s) => s.reactionsByMessageId);
  const groups = useMemo(() => groupMessages(messages), [messages]);
  const byId = useMemo(() => new Map(messages.map((m) => [m.messageId, m] as const)), [messages]);

  const scrollToEnd = () => {
    const el = area.current;
    if (!el) return;
    if (typeof el.scrollTo === 'function') el.scrollTo({ top: el.scrollHeight, behavior: 'smooth' });
    else el.scrollTop = el.scrollHeight;
  };
  // Every change of the list, the first display included, ends at the newest message.
  useLayoutEffect(scrollToEnd, [messages, loading]);
  useEffect(() => {
    const el = area.current;
    if (!el) return undefined;
    const onScroll = () => setFarFromEnd(el.scrollHeight - el.scrollTop - el.clientHeight > SCROLL_BUTTON_DISTANCE);
    el.addEventListener('scroll', onScroll, { passive: true });
    return () => el.removeEventListener('scroll', onScroll);
  }, []);

  const now = Date.now();
  const variantOf = (m: MessageRecord): BubbleVariant => (m.senderId === ownSenderId ? 'outgoing' : ai ? 'agent' : 'incoming');

  return (
    <div className="vesk-thread__scroll-wrap">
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
          groups.map((group, gi) => {
            const divider = dividerBefore(groups, gi, now);
            const own = group.senderId === ownSenderId;
            return (
              <Fragment key={group.messages[0].messageId}>
                {divider?.kind === 'date' && (
                  <div className="vesk-date-divider" role="separator">
                    <span>{divider.label}</span>
                  </div>
                )}
                {divider?.kind === 'time' && <div className="vesk-time-line">{divider.label}</div>}
                <div className={`vesk-msg-group vesk-msg-group--${own ? 'own' : 'other'}`}>
                  {group.messages.map((m, i) => (
                    <MessageRow
                      key={m.messageId}
                      message={m}
                      position={groupPosition(i, group.messages.length)}
                      variant={variantOf(m)}
                      leads={i === 0}
                      ownSenderId={ownSenderId}
                      quoted={m.replyTo ? (byId.get(m.replyTo) ?? null) : null}
                      reactions={reactions[m.messageId]}
                    />
                  ))}
                </div>
              </Fragment>
            );
          })
        )}
        {!loading && typing.length > 0 && <TypingRow ai={ai} />}
        {!loading && ai && <PillRow variant="command" items={THREAD_COMMANDS.map((c) => ({ id: c.id, label: c.label }))} />}
      </div>
      {farFromEnd && (
        <button type="button" className="vesk-scroll-bottom" aria-label="Scroll to bottom" onClick={scrollToEnd}>
          <Icon name="chevron-down" size={18} />
        </button>
      )}
    </div>
  );
}
