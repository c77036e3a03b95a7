import { memo } from 'react';
import { Orb } from '../../components/Orb';
import type { ChatRecord } from '../../stores';
import { BellOff } from './BellOff';
import { cardSubtitle, splitMatch } from './chatListModel';
import { listTime } from './chatTime';
import { bidiParts } from '../../components/BidiText';
import { showBidiControls } from '../../components/bidiControls';

export interface ChatCardProps {
  chat: ChatRecord;
  active: boolean;
  query: string;
  typing: readonly string[] | undefined;
  draft: string | undefined;
  /** Position among all cards of the list (from 1) and their number, drawn or not. */
  position: number;
  count: number;
  /** The card the Tab key stops at in the list. */
  tabbable: boolean;
}

function Highlighted({ text, query }: { text: string; query: string }) {
  const parts = splitMatch(text, query);
  if (!parts) return <bdi>{bidiParts(text)}</bdi>;
  return (
    <bdi>
      {bidiParts(parts[0])}
      <mark className="vesk-match">{bidiParts(parts[1])}</mark>
      {bidiParts(parts[2])}
    </bdi>
  );
}

/**
 * A name shortened in its middle ("Wallet 0x1234...abcd") split after its ellipsis: the card
 * cuts the head alone, whose own ellipsis then stands in for both, and the end stays.
 */
export function splitShortened(name: string): [head: string, tail: string] | null {
  const m = /^(.*\S(?:\.\.\.|…))([^\s.…]{1,12})$/.exec(name);
  return m ? [m[1], m[2]] : null;
}

function CardName({ name, query }: { name: string; query: string }) {
  const split = splitShortened(name);
  if (!split) {
    return (
      <div className="vesk-chat-card__name">
        <Highlighted text={name} query={query} />
      </div>
    );
  }
  return (
    <div className="vesk-chat-card__name vesk-chat-card__name--split">
      <span className="vesk-chat-card__head">
        <Highlighted text={split[0]} query={query} />
      </span>
      <span className="vesk-chat-card__tail">
        <Highlighted text={split[1]} query={query} />
      </span>
    </div>
  );
}

// Clicks, keys and the right-click menu are the list's: a card carries no handler or state of
// its own, and hover is drawn by the style sheet.
export const ChatCard = memo(function ChatCard({ chat, active, query, typing, draft, position, count, tabbable }: ChatCardProps) {
  const ai = chat.chatType === 'ai';
  const unread = chat.unreadCount ?? 0;
  return (
    <div role="listitem" className="vesk-chat-cell" aria-posinset={position} aria-setsize={count}>
      <div
        role="button"
        tabIndex={tabbable ? 0 : -1}
        className="vesk-chat-card"
        data-chat-id={chat.id}
        data-muted={chat.muted ? 'true' : 'false'}
        data-ai={ai ? 'true' : undefined}
        aria-current={active ? 'true' : undefined}
        aria-label={`${showBidiControls(chat.name ?? '')}${unread > 0 ? `, ${unread} unread` : ''}`}
        style={chat.muted ? { opacity: 0.55 } : undefined}
      >
        <div className="vesk-chat-card__top">
          <Orb size="md" variant={ai ? 'agent' : 'human'} />
          {unread > 0 && <span className="vesk-unread-badge">{unread}</span>}
        </div>
        <CardName name={chat.name ?? ''} query={query} />
        <div className="vesk-chat-card__subtitle" data-typing={typing && typing.length > 0 ? 'true' : undefined}>
          {cardSubtitle(chat, typing, draft)}
        </div>
        <div className="vesk-chat-card__bottom">
          {chat.muted ? <BellOff /> : <span />}
          <span className="vesk-chat-card__time">{listTime(chat.lastTimestamp)}</span>
        </div>
      </div>
    </div>
  );
});
