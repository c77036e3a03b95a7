// What the chat list shows, worked out from the chat store: the filter, the kind labels, the
// card subtitles and the split into pinned and other chats.
import type { ChatRecord } from '../../stores';

export function kindLabel(chat: Pick<ChatRecord, 'chatType'>): string {
  if (chat.chatType === 'ai') return 'ai assistant';
  if (chat.chatType === 'group') return 'group chat';
  return 'direct message';
}

/** Chats whose name or kind label contains the query (trimmed, lower-cased); store order kept. */
export function filterChats(chats: readonly ChatRecord[], query: string): ChatRecord[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...chats];
  return chats.filter((c) => (c.name ?? '').toLowerCase().includes(q) || kindLabel(c).includes(q));
}

const DRAFT_PREVIEW = 40;

export function cardSubtitle(chat: ChatRecord, typing: readonly string[] | undefined, draft: string | undefined): string {
  if (typing && typing.length > 0) return 'typing...';
  if (draft) return `Draft: ${draft.length > DRAFT_PREVIEW ? `${draft.slice(0, DRAFT_PREVIEW)}...` : draft}`;
  if (chat.chatType === 'ai') return 'AI assistant';
  if (chat.chatType === 'group') return 'Group chat';
  return 'Direct message';
}

export interface ListSections {
  pinned: ChatRecord[];
  others: ChatRecord[];
  /** Index in `others` before which the "UNREAD" divider stands, or -1. */
  unreadDividerAt: number;
}

const hasUnread = (c: ChatRecord) => (c.unreadCount ?? 0) > 0;

export function listSections(chats: readonly ChatRecord[]): ListSections {
  const pinned = chats.filter((c) => c.pinned);
  const others = chats.filter((c) => !c.pinned);
  const mixed = others.some(hasUnread) && others.some((c) => !hasUnread(c));
  return { pinned, others, unreadDividerAt: mixed ? others.findIndex(hasUnread) : -1 };
}

/** Splits `text` around the first case-insensitive match of `query`, for highlighting. */
export function splitMatch(text: string, query: string): [string, string, string] | null {
  const q = query.trim().toLowerCase();
  if (q === '') return null;
  const at = text.toLowerCase().indexOf(q);
  // Lower-casing can change lengths ("İ"); only highlight where the offsets still line up.
  if (at < 0 || text.toLowerCase().length !== text.length) return null;
  return [text.slice(0, at), text.slice(at, at + q.length), text.slice(at + q.length)];
}
