import { Fragment, useEffect, useState } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { Icon } from '../../components/Icon';
import { PillRow } from '../../components/PillRow';
import { SearchBar } from '../../components/SearchBar';
import { SectionHeader } from '../../components/SectionHeader';
import { SkeletonCard } from '../../components/SkeletonCard';
import { useNav } from '../../frame/nav';
import { isValidQivName, qivQueryPlan, useNameHint, useRelayHttpBase } from '../../names';
import { useChatStore, useRelayStore, type ChatRecord } from '../../stores';
import { ChatCard } from './ChatCard';
import { NameHintPanel } from './NameHintPanel';
import { filterChats, listSections } from './chatListModel';
import './chatList.css';

export const LIST_SKELETON_MS = 400;

function statusDot(status: string): string {
  if (status === 'connected') return 'var(--vk-accent)';
  if (status === 'disconnected') return 'var(--vk-fg-4)';
  return 'var(--vk-warn)';
}

function IconButton({ title, icon }: { title: string; icon: string }) {
  return (
    <button type="button" className="vesk-icon-btn" title={title} aria-label={title}>
      <Icon name={icon} size={16} />
    </button>
  );
}

export function ChatListScreen() {
  const nav = useNav();
  const chats = useChatStore((s) => s.chats);
  const currentChatId = useChatStore((s) => s.currentChatId);
  const drafts = useChatStore((s) => s.drafts);
  const typingByChatId = useChatStore((s) => s.typingByChatId);
  const status = useRelayStore((s) => s.status);
  const base = useRelayHttpBase();
  const [loading, setLoading] = useState(true);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('chats');
  const hint = useNameHint(`${base}\n${query}`, () => qivQueryPlan(base, query));

  useEffect(() => {
    const timer = setTimeout(() => setLoading(false), LIST_SKELETON_MS);
    return () => clearTimeout(timer);
  }, []);

  const visible = filterChats(chats, query);
  const { pinned, others, unreadDividerAt } = listSections(visible);
  const empty = chats.length === 0 && query.trim() === '';
  const openNewChat = () => nav.navigateChat('new');
  const open = (chat: ChatRecord) => {
    useChatStore.getState().setCurrentChat(chat.id);
    nav.navigateChat('thread');
  };
  const card = (chat: ChatRecord) => (
    <ChatCard
      key={chat.id}
      chat={chat}
      active={chat.id === currentChatId}
      query={query}
      typing={typingByChatId[chat.id]}
      draft={drafts[chat.id]}
      onOpen={() => open(chat)}
      onPin={() => useChatStore.getState().pinChat(chat.id, !chat.pinned)}
      onMute={() => useChatStore.getState().muteChat(chat.id)}
      onDelete={() => useChatStore.getState().removeChat(chat.id)}
    />
  );

  return (
    <div className="vesk-chat-list vesk-screen-enter">
      <header className="vesk-chat-list__header">
        <SearchBar
          value={query}
          onChange={setQuery}
          name="vesk-chat-search"
          placeholder="Search or start chat..."
          actions={
            <>
              <IconButton title="Camera" icon="camera" />
              <IconButton title="QR Code" icon="qr-code" />
            </>
          }
        />
        {hint && (
          <NameHintPanel
            hint={hint}
            canOpen={isValidQivName(query.trim())}
            onOpen={() => nav.navigateChat('new', { newChatInput: query.trim() })}
          />
        )}
        <div className="vesk-relay-status" data-status={status}>
          <span className="vesk-relay-status__dot" style={{ background: statusDot(status) }} />
          {status}
        </div>
      </header>

      <SectionHeader label="CATEGORIES" />
      <PillRow
        items={[
          { id: 'chats', label: `Chats (${chats.length})` },
          { id: 'agents', label: 'Agents (0)' },
          { id: 'folder', label: '+ Folder' },
        ]}
        activeId={category}
        onSelect={(id) => id !== 'folder' && setCategory(id)}
      />

      {loading ? (
        <div className="vesk-chat-grid" aria-busy="true">
          {[0, 1, 2, 3].map((i) => (
            <SkeletonCard key={i} />
          ))}
        </div>
      ) : empty ? (
        <EmptyState title="Start a conversation" subtitle="Your chats will appear here" icon="chat" action={{ label: '+ New Chat', onClick: openNewChat }} />
      ) : (
        <>
          {visible.length === 0 && <p className="vesk-chat-list__none">No results for “{query}”</p>}
          {pinned.length > 0 && (
            <>
              <SectionHeader label="PINNED" />
              <div className="vesk-chat-grid">{pinned.map(card)}</div>
            </>
          )}
          {others.length > 0 && (
            <div className="vesk-chat-grid">
              {others.map((chat, i) => (
                <Fragment key={chat.id}>
                  {i === unreadDividerAt && (
                    <div className="vesk-chat-grid__divider">
                      <SectionHeader label="UNREAD" />
                    </div>
                  )}
                  {card(chat)}
                </Fragment>
              ))}
            </div>
          )}
        </>
      )}
      {!loading && !empty && (
        <button type="button" className="vesk-primary-btn vesk-chat-list__new" onClick={openNewChat}>
          <Icon name="plus" size={14} /> New Chat
        </button>
      )}
    </div>
  );
}

export default ChatListScreen;
