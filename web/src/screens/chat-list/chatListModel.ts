// What the chat list shows, worked out from the chat store: the filter, the kind labels, the
// card subtitles and the split into pinned and other chats.
import type { ChatRecord } from '../../stores';

export function kindLabel(chat: Pick<ChatRecord, 'chatType'>): string {
  if (chat.chatType === 'ai') return 'ai assistant';
  if (chat.chatType === 'group') return 'group chat';
  return 'direct message';
}

// Chat records are replaced, never changed in place, so a record's lower-cased name can be kept
// for as long as the record lives, and a chat list's names for as long as the list: a keystroke
// then costs one `includes` per chat, and a change of one chat lowers one name again.
const lowerNames = new WeakMap<ChatRecord, string>();
function lowerName(chat: ChatRecord): string {
  let name = lowerNames.get(chat);
  if (name === undefined) {
    name = (chat.name ?? '').toLowerCase();
    lowerNames.set(chat, name);
  }
  return name;
}
const listNames = new WeakMap<readonly ChatRecord[], string[]>();
function lowerNamesOf(chats: readonly ChatRecord[]): string[] {
  let names = listNames.get(chats);
  if (names === undefined) {
    names = chats.map(lowerName);
    listNames.set(chats, names);
  }
  return names;
}

interface Query {
  q: string;
  /** Whether the query is in each kind label: decided once per keystroke, not per chat. */
  ai: boolean;
  group: boolean;
  direct: boolean;
  names: string[];
}

/** The query (trimmed, lower-cased) against these chats; null when it keeps them all. */
function queryOf(chats: readonly ChatRecord[], query: string): Query | null {
  const q = query.trim().toLowerCase();
  if (q === '') return null;
  const has = (chatType: string) => kindLabel({ chatType }).includes(q);
  return { q, ai: has('ai'), group: has('group'), direct: has('direct'), names: lowerNamesOf(chats) };
}

/** Whether chat `i` (`c`) has the query in its name or its kind label. */
function matches(query: Query, c: ChatRecord, i: number): boolean {
  return (c.chatType === 'ai' ? query.ai : c.chatType === 'group' ? query.group : query.direct) || query.names[i].includes(query.q);
}

/** Chats whose name or kind label contains the query (trimmed, lower-cased); store order kept. */
export function filterChats(chats: readonly ChatRecord[], query: string): ChatRecord[] {
  const plan = queryOf(chats, query);
  return plan === null ? [...chats] : chats.filter((c, i) => matches(plan, c, i));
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

/** The chats that pass the query (all of them without one), split into pinned and the others. */
export function listSections(chats: readonly ChatRecord[], query = ''): ListSections {
  const pinned: ChatRecord[] = [];
  const others: ChatRecord[] = [];
  let firstUnread = -1;
  let anyRead = false;
  const plan = queryOf(chats, query);
  for (let i = 0; i < chats.length; i += 1) {
    const c = chats[i];
    if (plan !== null && !matches(plan, c, i)) continue;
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
export type RowKind = ListRow['kind'];

export const CARDS_PER_ROW = 2;

// The rows are not made one by one: a keystroke with 10,000 chats would build 5,000 of them
// to draw twenty. They are ranges over the sections instead, and a row is made when drawn.
type Run =
  | { kind: 'heading'; label: 'PINNED' | 'UNREAD'; row: number }
  | { kind: 'cards'; chats: readonly ChatRecord[]; from: number; to: number; /** Position of its first card. */ first: number; row: number; rows: number };

export interface ListRows {
  /** Number of rows. */
  length: number;
  /** Number of cards. */
  cards: number;
  runs: readonly Run[];
}

/**
 * The sections as rows, pinned first: "PINNED" over the pinned chats, then the others, with
 * "UNREAD" as a row of its own before the first unread one (so that card starts a new row).
 */
export function listRows({ pinned, others, unreadDividerAt }: ListSections): ListRows {
  const runs: Run[] = [];
  let row = 0;
  let position = 0;
  const addCards = (chats: readonly ChatRecord[], from: number, to: number) => {
    if (to <= from) return;
    const rows = Math.ceil((to - from) / CARDS_PER_ROW);
    runs.push({ kind: 'cards', chats, from, to, first: position, row, rows });
    row += rows;
    position += to - from;
  };
  const addHeading = (label: 'PINNED' | 'UNREAD') => {
    runs.push({ kind: 'heading', label, row });
    row += 1;
  };
  if (pinned.length > 0) {
    addHeading('PINNED');
    addCards(pinned, 0, pinned.length);
  }
  if (unreadDividerAt < 0) {
    addCards(others, 0, others.length);
  } else {
    addCards(others, 0, unreadDividerAt);
    addHeading('UNREAD');
    addCards(others, unreadDividerAt, others.length);
  }
  return { length: row, cards: position, runs };
}

const rowsOf = (run: Run) => (run.kind === 'heading' ? 1 : run.rows);

function runOfRow(rows: ListRows, index: number): Run {
  for (const run of rows.runs) if (index < run.row + rowsOf(run)) return run;
  return rows.runs[rows.runs.length - 1];
}

/** Row `index` (0 to `rows.length` - 1). */
export function rowAt(rows: ListRows, index: number): ListRow {
  const run = runOfRow(rows, index);
  if (run.kind === 'heading') return { kind: 'heading', key: run.label === 'PINNED' ? 'h:pinned' : 'h:unread', label: run.label };
  const offset = (index - run.row) * CARDS_PER_ROW;
  const chats = run.chats.slice(run.from + offset, Math.min(run.to, run.from + offset + CARDS_PER_ROW));
  return { kind: 'cards', key: `c:${chats[0].id}`, chats, first: run.first + offset };
}

export const rowKind = (rows: ListRows, index: number): RowKind => runOfRow(rows, index).kind;

/** The offset of row `index` from the list's top, each row followed by `gap` (`rows.length`: the whole height). */
export function rowTop(rows: ListRows, index: number, heights: Record<RowKind, number>, gap: number): number {
  let top = 0;
  for (const run of rows.runs) {
    const n = rowsOf(run);
    const step = heights[run.kind] + gap;
    if (index < run.row + n) return top + (index - run.row) * step;
    top += n * step;
  }
  return top;
}

/** The first row that ends below `y` (the last row when none does). */
export function rowAtOffset(rows: ListRows, y: number, heights: Record<RowKind, number>, gap: number): number {
  let top = 0;
  for (const run of rows.runs) {
    const n = rowsOf(run);
    const step = heights[run.kind] + gap;
    if (y < top + n * step) return run.row + Math.max(0, Math.min(n - 1, Math.floor((y - top) / step)));
    top += n * step;
  }
  return Math.max(0, rows.length - 1);
}

function runOfCard(rows: ListRows, position: number): Extract<Run, { kind: 'cards' }> | null {
  for (const run of rows.runs) if (run.kind === 'cards' && position >= run.first && position < run.first + run.to - run.from) return run;
  return null;
}

/** The card at a position among all cards. */
export function cardAt(rows: ListRows, position: number): ChatRecord | null {
  const run = runOfCard(rows, position);
  return run ? run.chats[run.from + position - run.first] : null;
}

// A card's position is looked for only when a key moves from it: once per set of rows.
const positions = new WeakMap<ListRows, Map<string, number>>();

/** The position of the card `id` among all cards, its row and its column there; null when it is not in the list. */
export function cardPlace(rows: ListRows, id: string): { position: number; row: number; col: number } | null {
  let byId = positions.get(rows);
  if (byId === undefined) {
    byId = new Map();
    for (const run of rows.runs) if (run.kind === 'cards') for (let i = run.from; i < run.to; i += 1) byId.set(run.chats[i].id, run.first + i - run.from);
    positions.set(rows, byId);
  }
  const position = byId.get(id);
  if (position === undefined) return null;
  const run = runOfCard(rows, position)!;
  const offset = position - run.first;
  return { position, row: run.row + Math.floor(offset / CARDS_PER_ROW), col: offset % CARDS_PER_ROW };
}

/** The card in column `col` of the nearest row of cards from `row` in direction `step` (the last one of a shorter row). */
function cardInRowFrom(rows: ListRows, row: number, step: 1 | -1, col: number): string | null {
  for (let i = row + step; i >= 0 && i < rows.length; i += step) {
    const run = runOfRow(rows, i);
    if (run.kind !== 'cards') continue;
    const first = run.first + (i - run.row) * CARDS_PER_ROW;
    const last = Math.min(run.first + run.to - run.from, first + CARDS_PER_ROW) - 1;
    return cardAt(rows, Math.min(first + col, last))!.id;
  }
  return null;
}

/**
 * The card that a navigation key moves to from the card `id`, as the cards stand on screen:
 * left and right through the list's order, up and down to the card in the same column of the
 * row above or below (the last one of a shorter row), Home and End to the first and last card.
 * Null when the key moves nowhere.
 */
export function cardAfterKey(rows: ListRows, id: string, key: string): string | null {
  const at = cardPlace(rows, id);
  if (!at) return null;
  const idAt = (position: number) => (position >= 0 && position < rows.cards ? cardAt(rows, position)!.id : null);
  switch (key) {
    case 'ArrowRight':
      return idAt(at.position + 1);
    case 'ArrowLeft':
      return idAt(at.position - 1);
    case 'ArrowDown':
      return cardInRowFrom(rows, at.row, 1, at.col);
    case 'ArrowUp':
      return cardInRowFrom(rows, at.row, -1, at.col);
    case 'Home':
      return idAt(0);
    case 'End':
      return idAt(rows.cards - 1);
    default:
      return null;
  }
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
