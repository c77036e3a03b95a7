import { useSyncExternalStore } from 'react';
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { markChanged, noteReplaced } from './changeNotes';
import { persistOptions } from './persistence';
import { readChatRecord, readMessageRecord, type ChatRecord, type MessageRecord } from './records';
import { field, finite, listOf, mapOf } from './storedShape';

/** Removed message ids remembered per chat until a sync has covered them. */
export const TOMBSTONES_PER_CHAT = 500;

/**
 * A message removed on this device (deleted, or dropped by a history clear), with the time it
 * was removed. A record the relay still holds for it must not bring it back; once a sync that
 * started after the removal has completed, the sync cursor covers the record and the entry goes.
 */
export type Tombstones = Record<string, Record<string, number>>;

export interface ChatFields {
  chats: ChatRecord[];
  currentChatId: string | null;
  /** The chat whose thread is on screen now; null while no thread shows. Not persisted. */
  viewedChatId: string | null;
  /**
   * One object for as long as the store keeps it: an action puts a chat's new list in it in
   * place (a list itself is never changed, only replaced) and counts `messagesRevision` up, so
   * that a message costs the same with 10,000 chats as with 50. Select a chat's list, or the
   * revision to follow the whole map.
   */
  messages: Record<string, MessageRecord[]>;
  /** Counts every change of `messages`. Not persisted. */
  messagesRevision: number;
  /** The chat whose list the last change of `messages` put. Not persisted. */
  messagesChangedChatId: string | null;
  drafts: Record<string, string>;
  typingByChatId: Record<string, string[]>;
  contactStateByPeer: Record<string, unknown>;
  reactionsByMessageId: Record<string, Record<string, string[]>>;
  replyToMessageId: string | null;
  forwardMessageId: string | null;
  searchQuery: string;
  searchResults: unknown[];
  /** Relay sync cursor per relay and user (`syncCursorKey`): what `messages` already holds. */
  syncCursors: Record<string, string>;
  tombstones: Tombstones;
  /** Chats the user blocked (id to when): the relay's records and requests for them make nothing. */
  blockedChats: Record<string, number>;
}

export interface ChatActions {
  setChats(chats: ChatRecord[]): void;
  upsertChat(chat: ChatRecord): void;
  removeChat(chatId: string): void;
  /** Removes the chat and refuses it from the relay until the user opens it again. */
  blockChat(chatId: string): void;
  pinChat(chatId: string, pinned: boolean): void;
  muteChat(chatId: string): void;
  setCurrentChat(chatId: string | null): void;
  setViewedChat(chatId: string | null): void;
  markRead(chatId: string): void;
  setMessages(chatId: string, messages: MessageRecord[]): void;
  addMessage(message: MessageRecord): void;
  updateMessageStatus(chatId: string, messageId: string, status: string): void;
  removeMessage(chatId: string, messageId: string): void;
  setDraft(chatId: string, text: string): void;
  clearDraft(chatId: string): void;
  setReplyTo(messageId: string | null): void;
  setForward(messageId: string | null): void;
  setTyping(chatId: string, userId: string, typing: boolean): void;
  setContactState(peerId: string, value: unknown): void;
  addReaction(messageId: string, emoji: string, userId: string): void;
  removeReaction(messageId: string, emoji: string, userId: string): void;
  setSearchQuery(query: string): void;
  setSearchResults(results: unknown[]): void;
  clearSearch(): void;
  clearAll(): void;
  setSyncCursorFor(key: string, cursor: string): void;
  /** Forgets the tombstones made before `before` (a sync started then has completed). */
  pruneTombstones(before: number): void;
}

export type ChatState = ChatFields & ChatActions;

export const initialChatFields = (): ChatFields => ({
  chats: [],
  currentChatId: null,
  viewedChatId: null,
  messages: {},
  messagesRevision: 0,
  messagesChangedChatId: null,
  drafts: {},
  typingByChatId: {},
  contactStateByPeer: {},
  reactionsByMessageId: {},
  replyToMessageId: null,
  forwardMessageId: null,
  searchQuery: '',
  searchResults: [],
  syncCursors: {},
  tombstones: {},
  blockedChats: {},
});

type StoredChats = Pick<ChatFields, 'chats' | 'messages'> & Partial<Pick<ChatFields, 'syncCursors' | 'tombstones' | 'blockedChats'>>;

/** Messages in time order, ties by id: the order a thread shows whatever arrives late. */
export function messageOrder(a: MessageRecord, b: MessageRecord): number {
  if (a.timestamp !== b.timestamp) return a.timestamp < b.timestamp ? -1 : 1;
  return a.messageId < b.messageId ? -1 : a.messageId > b.messageId ? 1 : 0;
}

// New messages almost always belong at the end: look from there.
function insertInOrder(list: MessageRecord[], message: MessageRecord): MessageRecord[] {
  let at = list.length;
  while (at > 0 && messageOrder(list[at - 1], message) > 0) at -= 1;
  if (at === list.length) return [...list, message];
  return [...list.slice(0, at), message, ...list.slice(at)];
}

function withTombstones(all: Tombstones, chatId: string, messageIds: string[], at: number): Tombstones {
  if (messageIds.length === 0) return all;
  const next = { ...(all[chatId] ?? {}) };
  for (const id of messageIds) {
    delete next[id]; // re-added last, so the cut below keeps the newest
    next[id] = at;
  }
  const ids = Object.keys(next);
  for (const id of ids.slice(0, Math.max(0, ids.length - TOMBSTONES_PER_CHAT))) delete next[id];
  return { ...all, [chatId]: next };
}

const cursorText = (v: unknown): string | undefined => (typeof v === 'string' && /^\d+$/.test(v) ? v : undefined);

/** The shape of each stored field; a field that does not have it keeps its default. */
export const CHAT_READERS = {
  chats: field(listOf(readChatRecord)),
  messages: field(mapOf(listOf(readMessageRecord))),
  // Optional in the stored text: written only when not empty.
  syncCursors: field<Record<string, string> | undefined>(mapOf(cursorText)),
  tombstones: field<Tombstones | undefined>(mapOf(mapOf(finite))),
  blockedChats: field<Record<string, number> | undefined>(mapOf(finite)),
};

function withoutKey<V>(map: Record<string, V>, key: string): Record<string, V> {
  const next = { ...map };
  delete next[key];
  return next;
}

// Where each chat stands in a chat list, found once per list and handed on to the lists made
// from it by replacing a chat in place.
const chatPlaces = new WeakMap<readonly ChatRecord[], Map<string, number>>();

function placesOf(chats: readonly ChatRecord[]): Map<string, number> {
  let places = chatPlaces.get(chats);
  if (places === undefined) {
    places = new Map();
    // The first of two chats with one id is the one changed, as a search from the start finds it.
    for (let i = chats.length - 1; i >= 0; i -= 1) places.set(chats[i].id, i);
    chatPlaces.set(chats, places);
  }
  return places;
}

function mapChat(chats: ChatRecord[], chatId: string, change: (c: ChatRecord) => ChatRecord): ChatRecord[] {
  const places = placesOf(chats);
  const at = places.get(chatId);
  if (at === undefined) return chats;
  const next = chats.slice();
  next[at] = change(chats[at]);
  chatPlaces.set(next, places);
  noteReplaced(next, chats, at);
  return next;
}

/** The changes that put `list` as the chat's messages, in place (see `messages`). */
function withList(s: ChatFields, chatId: string, list: MessageRecord[]): Pick<ChatFields, 'messagesRevision' | 'messagesChangedChatId'> {
  s.messages[chatId] = list;
  markChanged(s.messages, chatId);
  return { messagesRevision: s.messagesRevision + 1, messagesChangedChatId: chatId };
}

export const useChatStore = create<ChatState>()(
  persist(
    (set) => ({
      ...initialChatFields(),
      setChats: (chats) => set({ chats }),
      upsertChat: (chat) =>
        set((s) => ({
          chats: s.chats.some((c) => c.id === chat.id) ? s.chats.map((c) => (c.id === chat.id ? chat : c)) : [...s.chats, chat],
          // A chat made again (the user opened it) is no longer blocked; the relay's own records
          // never get here for a blocked chat.
          ...(Object.hasOwn(s.blockedChats, chat.id) ? { blockedChats: withoutKey(s.blockedChats, chat.id) } : {}),
        })),
      removeChat: (chatId) => set((s) => ({ chats: s.chats.filter((c) => c.id !== chatId) })),
      blockChat: (chatId) =>
        set((s) => ({ chats: s.chats.filter((c) => c.id !== chatId), blockedChats: { ...s.blockedChats, [chatId]: Date.now() } })),
      pinChat: (chatId, pinned) => set((s) => ({ chats: mapChat(s.chats, chatId, (c) => ({ ...c, pinned })) })),
      muteChat: (chatId) => set((s) => ({ chats: mapChat(s.chats, chatId, (c) => ({ ...c, muted: !c.muted })) })),
      setCurrentChat: (chatId) => set({ currentChatId: chatId }),
      setViewedChat: (chatId) => set((s) => (s.viewedChatId === chatId ? s : { viewedChatId: chatId })),
      markRead: (chatId) => set((s) => ({ chats: mapChat(s.chats, chatId, (c) => ({ ...c, unreadCount: 0 })) })),
      setMessages: (chatId, messages) =>
        set((s) => {
          const kept = new Set(messages.map((m) => m.messageId));
          const dropped = (s.messages[chatId] ?? []).filter((m) => !kept.has(m.messageId)).map((m) => m.messageId);
          return {
            ...withList(s, chatId, messages),
            tombstones: withTombstones(s.tombstones, chatId, dropped, Date.now()),
          };
        }),
      addMessage: (message) =>
        set((s) => {
          const list = s.messages[message.chatId] ?? [];
          const at = list.findIndex((m) => m.messageId === message.messageId);
          if (at >= 0) {
            const replaced = list.slice();
            replaced[at] = message;
            return withList(s, message.chatId, replaced);
          }
          const added = withList(s, message.chatId, insertInOrder(list, message));
          // Only a thread on screen reads what arrives; the chat last opened counts once left.
          const unread = message.status === 'received' && message.chatId !== s.viewedChatId;
          // The card shows the newest message, whoever sent it and wherever it was read; an
          // older one coming late by sync leaves it be.
          const place = placesOf(s.chats).get(message.chatId);
          const newest = place !== undefined && message.timestamp >= (s.chats[place].lastTimestamp ?? 0);
          if (!unread && !newest) return added;
          const chats = mapChat(s.chats, message.chatId, (c) => ({
            ...c,
            ...(unread ? { unreadCount: (c.unreadCount ?? 0) + 1 } : {}),
            ...(newest ? { lastMessage: message.plaintext, lastTimestamp: message.timestamp } : {}),
          }));
          return { ...added, chats };
        }),
      updateMessageStatus: (chatId, messageId, status) =>
        set((s) => withList(s, chatId, (s.messages[chatId] ?? []).map((m) => (m.messageId === messageId ? { ...m, status } : m)))),
      removeMessage: (chatId, messageId) =>
        set((s) => ({
          ...withList(s, chatId, (s.messages[chatId] ?? []).filter((m) => m.messageId !== messageId)),
          tombstones: withTombstones(s.tombstones, chatId, [messageId], Date.now()),
        })),
      setDraft: (chatId, text) => set((s) => ({ drafts: { ...s.drafts, [chatId]: text } })),
      clearDraft: (chatId) => set((s) => ({ drafts: withoutKey(s.drafts, chatId) })),
      setReplyTo: (messageId) => set({ replyToMessageId: messageId }),
      setForward: (messageId) => set({ forwardMessageId: messageId }),
      setTyping: (chatId, userId, typing) =>
        set((s) => {
          const list = s.typingByChatId[chatId] ?? [];
          const next = typing ? (list.includes(userId) ? list : [...list, userId]) : list.filter((u) => u !== userId);
          return { typingByChatId: { ...s.typingByChatId, [chatId]: next } };
        }),
      setContactState: (peerId, value) => set((s) => ({ contactStateByPeer: { ...s.contactStateByPeer, [peerId]: value } })),
      addReaction: (messageId, emoji, userId) =>
        set((s) => {
          const forMessage = s.reactionsByMessageId[messageId] ?? {};
          const users = forMessage[emoji] ?? [];
          if (users.includes(userId)) return {};
          return {
            reactionsByMessageId: { ...s.reactionsByMessageId, [messageId]: { ...forMessage, [emoji]: [...users, userId] } },
          };
        }),
      removeReaction: (messageId, emoji, userId) =>
        set((s) => {
          const forMessage = s.reactionsByMessageId[messageId];
          if (!forMessage) return {};
          const users = (forMessage[emoji] ?? []).filter((u) => u !== userId);
          const nextForMessage = users.length > 0 ? { ...forMessage, [emoji]: users } : withoutKey(forMessage, emoji);
          return { reactionsByMessageId: { ...s.reactionsByMessageId, [messageId]: nextForMessage } };
        }),
      setSearchQuery: (query) => set({ searchQuery: query }),
      setSearchResults: (results) => set({ searchResults: results }),
      clearSearch: () => set({ searchQuery: '', searchResults: [] }),
      clearAll: () => set(initialChatFields()),
      setSyncCursorFor: (key, cursor) => set((s) => ({ syncCursors: { ...s.syncCursors, [key]: cursor } })),
      pruneTombstones: (before) =>
        set((s) => {
          const tombstones: Tombstones = {};
          for (const [chatId, ids] of Object.entries(s.tombstones)) {
            const kept = Object.fromEntries(Object.entries(ids).filter(([, at]) => at >= before));
            if (Object.keys(kept).length > 0) tombstones[chatId] = kept;
          }
          return { tombstones };
        }),
    }),
    // Each chat's messages are stored apart from the rest, all of them, so a new message
    // rewrites the end of its own chat only.
    persistOptions<ChatState, StoredChats>(
      'vesk-chats',
      CHAT_READERS,
      (s) => {
        const stored: StoredChats = { chats: s.chats, messages: s.messages };
        // Written only when there is something to keep, so a store without a relay keeps its two keys.
        if (Object.keys(s.syncCursors).length > 0) stored.syncCursors = s.syncCursors;
        if (Object.keys(s.tombstones).length > 0) stored.tombstones = s.tombstones;
        if (Object.keys(s.blockedChats).length > 0) stored.blockedChats = s.blockedChats;
        return stored;
      },
      { field: 'messages', list: 'chats' },
    ),
  ),
);

/** The key of a relay and user in `syncCursors`: the relay's HTTP base and the wallet, lower-cased. */
export function syncCursorKey(httpBase: string, wallet: string): string {
  return `${httpBase}\n${wallet.trim().toLowerCase()}`;
}

export function isBlockedChat(state: Pick<ChatFields, 'blockedChats'>, chatId: string): boolean {
  return Object.hasOwn(state.blockedChats, chatId);
}

export function isTombstoned(state: Pick<ChatFields, 'tombstones'>, chatId: string, messageId: string): boolean {
  return Object.hasOwn(state.tombstones[chatId] ?? {}, messageId);
}

export const chatStore = useChatStore;

const onChatsLoaded = (notify: () => void) => useChatStore.persist.onFinishHydration(notify);
const chatsLoaded = () => useChatStore.persist.hasHydrated();

/** False until the stored chats were read (their storage is asynchronous in the window). */
export function useChatsLoaded(): boolean {
  return useSyncExternalStore(onChatsLoaded, chatsLoaded, chatsLoaded);
}
