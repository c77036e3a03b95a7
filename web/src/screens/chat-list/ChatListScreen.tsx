import { useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent as ReactFocusEvent, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { Icon } from '../../components/Icon';
import { PillRow } from '../../components/PillRow';
import { SearchBar } from '../../components/SearchBar';
import { SectionHeader } from '../../components/SectionHeader';
import { SkeletonCard } from '../../components/SkeletonCard';
import { useNav } from '../../frame/nav';
import { isValidQivName, qivQueryPlan, useNameHint, useRelayHttpBase } from '../../names';
import { useChatStore, useRelayStore } from '../../stores';
import { WidgetContextMenu } from '../../widgets/WidgetContextMenu';
import { ChatCard } from './ChatCard';
import { NameHintPanel } from './NameHintPanel';
import { cardAfterKey, cardPlace, listRows, listSections, rowAt, type ListRow } from './chatListModel';
import { useListWindow } from './useListWindow';
import './chatList.css';

export const LIST_SKELETON_MS = 400;
// The skeleton stands for a first load only: once the list was shown, coming back to it (from
// Settings or the Hub) shows it at once.
let listShownBefore = false;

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
  const failure = useRelayStore((s) => s.failure);
  const base = useRelayHttpBase();
  const [loading, setLoading] = useState(() => !listShownBefore);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('chats');
  const hint = useNameHint(`${base}\n${query}`, () => qivQueryPlan(base, query));
  const list = useRef<HTMLDivElement>(null);
  const skeleton = useRef<HTMLDivElement>(null);
  // The card that Tab stops at (the last one focused), and the one to focus once it is drawn.
  const [focusId, setFocusId] = useState<string | null>(null);
  const pendingFocus = useRef<string | null>(null);
  const [menuFor, setMenuFor] = useState<string | null>(null);

  useEffect(() => {
    if (!loading) return undefined;
    const timer = setTimeout(() => {
      listShownBefore = true;
      setLoading(false);
    }, LIST_SKELETON_MS);
    return () => clearTimeout(timer);
  }, [loading]);

  const rows = useMemo(() => listRows(listSections(chats, query)), [chats, query]);
  const empty = chats.length === 0 && query.trim() === '';
  const shown = !loading && !empty && rows.length > 0;
  const { start, end, padTop, padBottom, reveal } = useListWindow(list, rows, shown, skeleton);
  const openNewChat = () => nav.navigateChat('new');
  const open = (chatId: string) => {
    useChatStore.getState().setCurrentChat(chatId);
    nav.navigateChat('thread');
  };
  const cardOf = (target: EventTarget | null) => (target instanceof Element ? target.closest<HTMLElement>('[data-chat-id]') : null);

  useLayoutEffect(() => {
    const id = pendingFocus.current;
    if (id === null) return;
    const el = list.current?.querySelector<HTMLElement>(`[data-chat-id="${CSS.escape(id)}"]`);
    if (el) {
      pendingFocus.current = null;
      el.focus({ preventScroll: true });
    }
  });

  // One menu serves every card: the card under the pointer (or the focused one, for the menu
  // key) is picked on the event's way down; the gaps between cards open no menu.
  useEffect(() => {
    const el = list.current;
    if (!el) return undefined;
    const pick = (e: Event) => {
      const id = cardOf(e.target)?.dataset.chatId;
      if (id === undefined) e.stopPropagation();
      else setMenuFor(id);
    };
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === 'ContextMenu' || (e.shiftKey && e.key === 'F10')) pick(e);
    };
    el.addEventListener('contextmenu', pick, true);
    el.addEventListener('keydown', onKeyDown, true);
    return () => {
      el.removeEventListener('contextmenu', pick, true);
      el.removeEventListener('keydown', onKeyDown, true);
    };
  }, [shown]);
  const menuChat = menuFor === null ? undefined : chats.find((c) => c.id === menuFor);
  const menuItems = menuChat
    ? [
        { label: menuChat.pinned ? 'Unpin' : 'Pin', onClick: () => useChatStore.getState().pinChat(menuChat.id, !menuChat.pinned) },
        { label: menuChat.muted ? 'Unmute' : 'Mute', onClick: () => useChatStore.getState().muteChat(menuChat.id) },
        { label: 'Delete', onClick: () => useChatStore.getState().removeChat(menuChat.id), danger: true },
      ]
    : [];

  const onKeyDown = (e: ReactKeyboardEvent) => {
    const id = cardOf(e.target)?.dataset.chatId;
    if (id === undefined || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      open(id);
      return;
    }
    const next = cardAfterKey(rows, id, e.key);
    if (next === null) return;
    e.preventDefault();
    setFocusId(next);
    pendingFocus.current = next;
    reveal(cardPlace(rows, next)!.row);
  };
  const onFocus = (e: ReactFocusEvent) => {
    const id = cardOf(e.target)?.dataset.chatId;
    if (id !== undefined && id !== focusId) setFocusId(id);
  };

  // Tab stops at the last focused card while it is drawn, else at the first drawn one.
  const drawnRows: ListRow[] = [];
  for (let i = start; i < end; i += 1) drawnRows.push(rowAt(rows, i));
  const drawnCards = drawnRows.flatMap((r) => (r.kind === 'cards' ? r.chats : []));
  const tabStop = focusId !== null && drawnCards.some((c) => c.id === focusId) ? focusId : drawnCards[0]?.id;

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
        {failure && status !== 'connected' && (
          <p className="vesk-relay-status__reason" data-testid="relay-status-reason">
            {failure}
          </p>
        )}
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
        <div ref={skeleton} className="vesk-chat-grid" aria-busy="true">
          {[0, 1, 2, 3].map((i) => (
            <SkeletonCard key={i} />
          ))}
        </div>
      ) : empty ? (
        <EmptyState title="Start a conversation" subtitle="Your chats will appear here" icon="chat" action={{ label: '+ New Chat', onClick: openNewChat }} />
      ) : (
        <>
          {rows.cards === 0 && <p className="vesk-chat-list__none">No results for “{query}”</p>}
          {rows.length > 0 && (
            <WidgetContextMenu items={menuItems}>
              <div
                ref={list}
                role="list"
                aria-label="Chats"
                className="vesk-chat-rows"
                style={{ paddingTop: padTop, paddingBottom: padBottom }}
                onClick={(e) => {
                  const id = cardOf(e.target)?.dataset.chatId;
                  if (id !== undefined) open(id);
                }}
                onKeyDown={onKeyDown}
                onFocus={onFocus}
              >
                {drawnRows.map((row) =>
                  row.kind === 'heading' ? (
                    <div key={row.key} role="none" data-row-kind="heading">
                      <SectionHeader label={row.label} />
                    </div>
                  ) : (
                    <div key={row.key} role="none" data-row-kind="cards" className="vesk-chat-grid">
                      {row.chats.map((chat, i) => (
                        <ChatCard
                          key={chat.id}
                          chat={chat}
                          active={chat.id === currentChatId}
                          query={query}
                          typing={typingByChatId[chat.id]}
                          draft={drafts[chat.id]}
                          position={row.first + i + 1}
                          count={rows.cards}
                          tabbable={chat.id === tabStop}
                        />
                      ))}
                    </div>
                  ),
                )}
              </div>
            </WidgetContextMenu>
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
