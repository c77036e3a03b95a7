// Search across the messages of every chat: at most 100 results, newest first, grouped by chat.
import type { ChatRecord, MessageRecord } from '../../stores';

export const SEARCH_MIN_CHARS = 2;
export const SEARCH_LIMIT = 100;
const BEFORE = 30;
const AFTER = 60;

export interface SearchResult {
  message: MessageRecord;
  chatName: string;
}

export interface SearchGroup {
  chatId: string;
  chatName: string;
  results: SearchResult[];
}

/** A hit and its place in chat order, then list order: ties of time keep that order. */
interface Hit {
  message: MessageRecord;
  place: number;
}

/** Whether `a` comes before `b` in the results: newer first, ties in chat order, then list order. */
const before = (a: Hit, b: Hit) => a.message.timestamp > b.message.timestamp || (a.message.timestamp === b.message.timestamp && a.place < b.place);

/**
 * The newest `SEARCH_LIMIT` messages whose text holds the query, lower-cased. Only they are kept,
 * in order, as they are found: each list is read from its end, where the newest are, so that
 * once the kept ones are full a message older than all of them is passed over without reading
 * its text.
 */
export function searchMessages(
  messages: Readonly<Record<string, readonly MessageRecord[]>>,
  chats: readonly ChatRecord[],
  query: string,
): SearchResult[] {
  const q = query.trim().toLowerCase();
  if (q.length < SEARCH_MIN_CHARS) return [];
  const ids = Object.keys(messages);
  const firstPlace: number[] = [];
  let places = 0;
  for (const id of ids) {
    firstPlace.push(places);
    places += messages[id].length;
  }
  const kept: Hit[] = [];
  for (let c = ids.length - 1; c >= 0; c -= 1) {
    const list = messages[ids[c]];
    for (let k = list.length - 1; k >= 0; k -= 1) {
      const hit = { message: list[k], place: firstPlace[c] + k };
      if (kept.length === SEARCH_LIMIT && !before(hit, kept[SEARCH_LIMIT - 1])) continue;
      const text = hit.message.plaintext;
      if (typeof text !== 'string' || !text.toLowerCase().includes(q)) continue;
      let at = kept.length;
      while (at > 0 && before(hit, kept[at - 1])) at -= 1;
      kept.splice(at, 0, hit);
      if (kept.length > SEARCH_LIMIT) kept.pop();
    }
  }
  const names = new Map(chats.map((c) => [c.id, c.name] as const));
  return kept.map(({ message }) => ({ message, chatName: names.get(message.chatId) ?? 'Unknown' }));
}

/** Results grouped by chat, groups in the order of their newest result. */
export function groupResults(results: readonly SearchResult[]): SearchGroup[] {
  const groups = new Map<string, SearchGroup>();
  for (const r of results) {
    let g = groups.get(r.message.chatId);
    if (!g) {
      g = { chatId: r.message.chatId, chatName: r.chatName, results: [] };
      groups.set(r.message.chatId, g);
    }
    g.results.push(r);
  }
  return [...groups.values()];
}

export function countLine(n: number): string {
  return `${n} result${n === 1 ? '' : 's'} found`;
}

/**
 * Where the query first matches in the original text. Lower-casing can lengthen a character
 * ("İ" becomes two code units), so offsets found in the lower-cased text are mapped back.
 */
export function findMatch(text: string, query: string): { start: number; end: number } | null {
  const q = query.trim().toLowerCase();
  if (q === '') return null;
  const lower = text.toLowerCase();
  const at = lower.indexOf(q);
  if (at < 0) return null;
  if (lower.length === text.length) return { start: at, end: at + q.length };
  const origin: number[] = []; // lower-cased offset -> original offset
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i)!;
    const ch = String.fromCodePoint(cp);
    for (let k = 0; k < ch.toLowerCase().length; k += 1) origin.push(i);
    i += ch.length;
  }
  origin.push(text.length);
  const start = origin[at];
  const last = origin[at + q.length - 1];
  const end = last + String.fromCodePoint(text.codePointAt(last)!).length;
  return { start, end };
}

export interface Snippet {
  before: string;
  match: string;
  after: string;
}

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** `at` moved off the middle of a surrogate pair: forward when `forward`, else back. */
function cutAt(text: string, at: number, forward: boolean): number {
  if (at <= 0 || at >= text.length) return at;
  if (!isHigh(text.charCodeAt(at - 1)) || !isLow(text.charCodeAt(at))) return at;
  return forward ? at + 1 : at - 1;
}

/**
 * Up to 30 characters before the first match and up to 60 after it, "…" where text was cut.
 * A cut never splits a surrogate pair: the half character is left out with the rest.
 */
export function snippetOf(text: string, query: string): Snippet {
  const hit = findMatch(text, query);
  if (!hit) {
    if (text.length <= AFTER) return { before: text, match: '', after: '' };
    return { before: `${text.slice(0, cutAt(text, AFTER, false))}…`, match: '', after: '' };
  }
  const from = cutAt(text, Math.max(0, hit.start - BEFORE), true);
  const to = cutAt(text, Math.min(text.length, hit.end + AFTER), false);
  return {
    before: (from > 0 ? '…' : '') + text.slice(from, hit.start),
    match: text.slice(hit.start, hit.end),
    after: text.slice(hit.end, to) + (to < text.length ? '…' : ''),
  };
}
