// What the chat list shows, worked out from the chat store: the filter, the kind labels, the
// card subtitles and the split into pinned and other chats.
import type { ChatRecord } from '../../stores';

export function kindLabel(chat: Pick<ChatRecord, 'chatType'>): string {
  if (chat.chatType === 'ai') return 'ai assistant';
  if (chat.chatType === 'group') return 'group chat';
  return 'direct message';
}

// Chat records are replaced, never changed in place, so a record's lower-cased name can be kept
// for as long as the record lives: a keystroke then costs one `includes` per chat.
const lowerNames = new WeakMap<ChatRecord, string>();
function lowerName(chat: ChatRecord): string {
  let name = lowerNames.get(chat);
  if (name === undefined) {
    name = (chat.name ?? '').toLowerCase();
    lowerNames.set(chat, name);
  }
  return name;
}

/** Chats whose name or kind label contains the query (trimmed, lower-cased); store order kept. */
export function filterChats(chats: readonly ChatRecord[], query: string): ChatRecord[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...chats];
  // Whether the query is in each kind label is decided once per keystroke, not per chat.
  const ai = kindLabel({ chatType: 'ai' }).includes(q);
  const group = kindLabel({ chatType: 'group' }).includes(q);
  const direct = kindLabel({ chatType: 'direct' }).includes(q);
  return chats.filter((c) => (c.chatType === 'ai' ? ai : c.chatType === 'group' ? group : direct) || lowerName(c).includes(q));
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
  const pinned: ChatRecord[] = [];
  const others: ChatRecord[] = [];
  let firstUnread = -1;
  let anyRead = false;
  for (const c of chats) {
    if (c.pinned) {
      pinned.push(c);
      continue;
    }
    if (hasUnread(c)) {
      if (firstUnread < 0) firstUnread = others.length;
    } else anyRead = true;
    others.push(c);
  }
  return { pinned, others, unreadDividerAt: firstUnread >= 0 && anyRead ? firstUnread : -1 };
}

/** A row of the drawn list: a section heading, or up to `CARDS_PER_ROW` cards side by side. */
export type ListRow =
  | { kind: 'heading'; key: string; label: 'PINNED' | 'UNREAD' }
  | { kind: 'cards'; key: string; chats: ChatRecord[]; /** Position of the row's first card among all cards. */ first: number };

export const CARDS_PER_ROW = 2;

/**
 * The sections as rows, pinned first: "PINNED" over the pinned chats, then the others, with
 * "UNREAD" as a row of its own before the first unread one (so that card starts a new row).
 */
export function listRows({ pinned, others, unreadDividerAt }: ListSections): ListRow[] {
  const rows: ListRow[] = [];
  let position = 0;
  const addCards = (chats: readonly ChatRecord[], from: number, to: number) => {
    for (let i = from; i < to; i += CARDS_PER_ROW) {
      const slice = chats.slice(i, Math.min(to, i + CARDS_PER_ROW));
      rows.push({ kind: 'cards', key: `c:${slice[0].id}`, chats: slice, first: position });
      position += slice.length;
    }
  };
  if (pinned.length > 0) {
    rows.push({ kind: 'heading', key: 'h:pinned', label: 'PINNED' });
    addCards(pinned, 0, pinned.length);
  }
  if (unreadDividerAt < 0) {
    addCards(others, 0, others.length);
  } else {
    addCards(others, 0, unreadDividerAt);
    rows.push({ kind: 'heading', key: 'h:unread', label: 'UNREAD' });
    addCards(others, unreadDividerAt, others.length);
  }
  return rows;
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

/** The row of each card and its column there. */
export function cardPlaces(rows: readonly ListRow[]): Map<string, { row: number; col: number }> {
  const places = new Map<string, { row: number; col: number }>();
  rows.forEach((r, row) => {
    if (r.kind === 'cards') r.chats.forEach((c, col) => places.set(c.id, { row, col }));
  });
  return places;
}

function cardsRowFrom(rows: readonly ListRow[], from: number, step: 1 | -1): Extract<ListRow, { kind: 'cards' }> | null {
  for (let i = from + step; i >= 0 && i < rows.length; i += step) {
    const r = rows[i];
    if (r.kind === 'cards') return r;
  }
  return null;
}

/**
 * The card that a navigation key moves to from the card `id`, as the cards stand on screen:
 * left and right through the list's order, up and down to the card in the same column of the
 * row above or below (the last one of a shorter row), Home and End to the first and last card.
 * Null when the key moves nowhere.
 */
export function cardAfterKey(rows: readonly ListRow[], places: ReadonlyMap<string, { row: number; col: number }>, id: string, key: string): string | null {
  const at = places.get(id);
  if (!at) return null;
  const row = rows[at.row] as Extract<ListRow, { kind: 'cards' }>;
  const pick = (r: Extract<ListRow, { kind: 'cards' }> | null, col: number) => (r ? r.chats[Math.min(col, r.chats.length - 1)].id : null);
  switch (key) {
    case 'ArrowRight':
      return at.col + 1 < row.chats.length ? row.chats[at.col + 1].id : pick(cardsRowFrom(rows, at.row, 1), 0);
    case 'ArrowLeft':
      return at.col > 0 ? row.chats[at.col - 1].id : pick(cardsRowFrom(rows, at.row, -1), CARDS_PER_ROW);
    case 'ArrowDown':
      return pick(cardsRowFrom(rows, at.row, 1), at.col);
    case 'ArrowUp':
      return pick(cardsRowFrom(rows, at.row, -1), at.col);
    case 'Home':
      return pick(cardsRowFrom(rows, -1, 1), 0);
    case 'End':
      return pick(cardsRowFrom(rows, rows.length, -1), CARDS_PER_ROW);
    default:
      return null;
  }
}
