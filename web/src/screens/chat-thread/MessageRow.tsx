import { memo, useState } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import type { MessageRecord } from '../../stores';
import { DeliveryIcon } from './DeliveryIcon';
import { LinkCard } from './LinkCard';
import { MessageText } from './MessageText';
import { bubbleCorners, messageTime, senderLabel, type GroupPosition } from './threadModel';
import { findLinks } from './messageText';
import { useCopy } from './useCopy';
import { BidiText } from '../../components/BidiText';

export type BubbleVariant = 'outgoing' | 'incoming' | 'agent';

export interface MessageRowProps {
  message: MessageRecord;
  position: GroupPosition;
  variant: BubbleVariant;
  /** First message of a group of others: carries the orb and the sender line. */
  leads: boolean;
  ownSenderId: string;
  quoted: MessageRecord | null;
  reactions: Record<string, string[]> | undefined;
}

function ReplyQuote({ message, ownSenderId }: { message: MessageRecord; ownSenderId: string }) {
  return (
    <div className="vesk-reply-quote">
      <span className="vesk-reply-quote__sender"><BidiText text={senderLabel(message.senderId, ownSenderId)} /></span>
      <span className="vesk-reply-quote__text"><BidiText text={message.plaintext.slice(0, 80)} /></span>
    </div>
  );
}

function ReactionChips({ reactions, own }: { reactions: Record<string, string[]>; own: string }) {
  return (
    <div className="vesk-reactions">
      {Object.entries(reactions).map(([emoji, users]) => (
        <span key={emoji} className="vesk-reaction" data-own={users.includes(own) ? 'true' : undefined}>
          {emoji} {users.length}
        </span>
      ))}
    </div>
  );
}

function HoverToolbar({ onCopy }: { onCopy: () => void }) {
  return (
    <div className="vesk-hover-toolbar">
      <button type="button" aria-label="Reply" tabIndex={-1}>
        ↩
      </button>
      <button type="button" aria-label="React" tabIndex={-1}>
        ☺
      </button>
      <button type="button" aria-label="Copy" tabIndex={-1} onClick={onCopy}>
        ⧉
      </button>
      <button type="button" aria-label="Forward" tabIndex={-1}>
        ↪
      </button>
    </div>
  );
}

function Bubble({ message, position, variant, leads, ownSenderId, time }: Pick<MessageRowProps, 'message' | 'position' | 'variant' | 'leads' | 'ownSenderId'> & { time: string }) {
  const [copied, copy] = useCopy();
  // The toolbar shows only under the pointer: it is drawn the first time the pointer comes,
  // not with every bubble that scrolls by.
  const [pointed, setPointed] = useState(false);
  const outgoing = variant === 'outgoing';
  const [tl, tr, br, bl] = bubbleCorners(position, outgoing);
  return (
    <div
      className={`vesk-bubble vesk-bubble--${variant}`}
      style={{ borderRadius: `${tl}px ${tr}px ${br}px ${bl}px` }}
      data-position={position}
      onPointerEnter={pointed ? undefined : () => setPointed(true)}
    >
      {pointed && <HoverToolbar onCopy={() => copy(message.plaintext)} />}
      {leads && !outgoing && <div className="vesk-bubble__sender"><BidiText text={senderLabel(message.senderId, ownSenderId)} /></div>}
      <MessageText text={message.plaintext} />
      {(message.editedAt || outgoing) && (
        <div className="vesk-bubble__status">
          {message.editedAt ? <span className="vesk-bubble__edited">(edited)</span> : null}
          {outgoing && <DeliveryIcon status={message.status} />}
        </div>
      )}
      <div className="vesk-bubble__meta">
        <button type="button" className="vesk-bubble__copy" aria-label="Copy message" onClick={() => copy(message.plaintext)}>
          <Icon name={copied ? 'check' : 'copy'} size={11} color={copied ? 'var(--vk-good)' : undefined} />
        </button>
        <span>{time}</span>
        {/* Only a message the peer has is marked so: a pending, failed or local one never looks read. */}
        {outgoing && (message.status === 'delivered' || message.status === 'read') && <span className="vesk-bubble__ticks"> · ✓✓</span>}
      </div>
    </div>
  );
}

function MessageRowView({ message, position, variant, leads, ownSenderId, quoted, reactions }: MessageRowProps) {
  const outgoing = variant === 'outgoing';
  const clock = messageTime(message.timestamp);
  const time = <span className="vesk-hover-time">{clock}</span>;
  const gutter = outgoing ? null : leads ? <Orb size="sm" variant={variant === 'agent' ? 'agent' : 'human'} /> : <span className="vesk-orb-gap" />;
  if (message.deleted) {
    return (
      <div className={`vesk-msg-row vesk-msg-row--${outgoing ? 'own' : 'other'}`} data-message-id={message.messageId}>
        {gutter}
        <em className="vesk-msg-deleted">(deleted)</em>
      </div>
    );
  }
  const links = findLinks(message.plaintext);
  return (
    <div className={`vesk-msg-row vesk-msg-row--${outgoing ? 'own' : 'other'}`} data-message-id={message.messageId} data-menu="">
        {outgoing && time}
        {gutter}
        <div className="vesk-msg-column">
          {quoted && <ReplyQuote message={quoted} ownSenderId={ownSenderId} />}
          <Bubble message={message} position={position} variant={variant} leads={leads} ownSenderId={ownSenderId} time={clock} />
          {links.map((url, i) => (
            <LinkCard key={i} url={url} />
          ))}
          {reactions && Object.keys(reactions).length > 0 && <ReactionChips reactions={reactions} own={ownSenderId} />}
        </div>
        {!outgoing && time}
    </div>
  );
}

export const MessageRow = memo(MessageRowView);
