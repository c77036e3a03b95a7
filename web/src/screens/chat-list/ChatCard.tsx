import type { KeyboardEvent } from 'react';
import { Card } from '../../components/Card';
import { Orb } from '../../components/Orb';
import type { ChatRecord } from '../../stores';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';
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
  onOpen: () => void;
  onPin: () => void;
  onMute: () => void;
  onDelete: () => void;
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

export function ChatCard({ chat, active, query, typing, draft, onOpen, onPin, onMute, onDelete }: ChatCardProps) {
  const ai = chat.chatType === 'ai';
  const unread = chat.unreadCount ?? 0;
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    }
  };
  return (
    <WidgetContextMenu
      items={[
        { label: chat.pinned ? 'Unpin' : 'Pin', onClick: onPin },
        { label: chat.muted ? 'Unmute' : 'Mute', onClick: onMute },
        { label: 'Delete', onClick: onDelete, danger: true },
      ]}
    >
      <div
        role="button"
        tabIndex={0}
        className="vesk-chat-card"
        data-chat-id={chat.id}
        data-muted={chat.muted ? 'true' : 'false'}
        aria-current={active ? 'true' : undefined}
        aria-label={`${showBidiControls(chat.name ?? '')}${unread > 0 ? `, ${unread} unread` : ''}`}
        onKeyDown={onKeyDown}
        style={{ opacity: chat.muted ? 0.55 : 1 }}
      >
        <Card active={active} onClick={onOpen} style={{ height: '100%', padding: 10, borderLeft: ai ? '2px solid var(--vk-accent)' : undefined }}>
          <div className="vesk-chat-card__top">
            <Orb size="md" variant={ai ? 'agent' : 'human'} />
            {unread > 0 && <span className="vesk-unread-badge">{unread}</span>}
          </div>
          <div className="vesk-chat-card__name">
            <Highlighted text={chat.name ?? ''} query={query} />
          </div>
          <div className="vesk-chat-card__subtitle" data-typing={typing && typing.length > 0 ? 'true' : undefined}>
            {cardSubtitle(chat, typing, draft)}
          </div>
          <div className="vesk-chat-card__bottom">
            {chat.muted ? <BellOff /> : <span />}
            <span className="vesk-chat-card__time">{listTime(chat.lastTimestamp)}</span>
          </div>
        </Card>
      </div>
    </WidgetContextMenu>
  );
}
