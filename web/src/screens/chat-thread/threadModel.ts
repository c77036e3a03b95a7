// What the thread derives from the stores: the user's sender id, message ids, the runs of one
// sender and their bubble corners, the dividers between runs, the times and the senders' names.
import { isWalletAddress, shortWalletAddress } from '../../names';
import type { MessageRecord } from '../../stores';
import { clockTime } from '../../text/clock';

export const THREAD_COMMANDS = [
  { id: 'plan', label: '/plan' },
  { id: 'summarize', label: '/summarize' },
  { id: 'analyze', label: '/analyze' },
  { id: 'test', label: '/test' },
  { id: 'report', label: '/report' },
] as const;

export const MENTION_AGENTS = [
  { id: 'cortex', name: 'Cortex' },
  { id: 'ollama', name: 'Ollama' },
  { id: 'qwen', name: 'Qwen' },
] as const;

export const QUICK_REACTIONS = ['👍', '❤️', '🚀', '👀'] as const;

export const TIME_LINE_GAP_MS = 300_000;
const DAY_MS = 86_400_000;

/** The user's wallet (trimmed, lower-cased), else the device id, else "me". */
export function ownSenderId(walletAddress: string | null | undefined, deviceId: string | null | undefined): string {
  const wallet = walletAddress?.trim().toLowerCase() ?? '';
  if (wallet !== '') return wallet;
  return deviceId || 'me';
}

export function newMessageId(now: number = Date.now()): string {
  return `msg-${now}-${Math.random().toString(36).slice(2)}`;
}

export type GroupPosition = 'singleton' | 'first' | 'middle' | 'last';

export interface MessageGroup {
  senderId: string;
  messages: MessageRecord[];
}

/** Runs of consecutive messages with the same sender, in stored order. */
export function groupMessages(messages: readonly MessageRecord[]): MessageGroup[] {
  const groups: MessageGroup[] = [];
  for (const m of messages) {
    const last = groups[groups.length - 1];
    if (last && last.senderId === m.senderId) last.messages.push(m);
    else groups.push({ senderId: m.senderId, messages: [m] });
  }
  return groups;
}

export function groupPosition(index: number, size: number): GroupPosition {
  if (size === 1) return 'singleton';
  if (index === 0) return 'first';
  return index === size - 1 ? 'last' : 'middle';
}

const R = 10;
const r = 4;
/** Corner radii (top-left, top-right, bottom-right, bottom-left) of a bubble. */
export function bubbleCorners(position: GroupPosition, outgoing: boolean): [number, number, number, number] {
  switch (position) {
    case 'singleton':
      return [R, R, R, R];
    case 'first':
      return outgoing ? [R, R, r, R] : [R, R, R, r];
    case 'middle':
      return outgoing ? [R, r, r, R] : [r, R, R, r];
    case 'last':
      return outgoing ? [R, r, R, R] : [r, R, R, R];
  }
}

const midnight = (ms: number) => {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
};

export const sameCalendarDay = (a: number, b: number) => midnight(a) === midnight(b);

// One formatter: a long thread formats thousands of times, and building a formatter per call
// costs more than the formatting.
const DAY_FORMAT = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' });

export function dateLabel(ms: number, now: number = Date.now()): string {
  const days = Math.round((midnight(now) - midnight(ms)) / DAY_MS);
  if (days === 0) return 'Today';
  if (days === 1) return 'Yesterday';
  return DAY_FORMAT.format(ms);
}

/** A message's time: the clock form of the chat cards, so the thread and the list agree. */
export function messageTime(ms: number): string {
  return clockTime(ms);
}

export type Divider = { kind: 'date'; label: string } | { kind: 'time'; label: string } | null;

/** What stands before a group: a date divider, a time line after a pause, or nothing. */
export function dividerBefore(groups: readonly MessageGroup[], index: number, now: number = Date.now()): Divider {
  const first = groups[index].messages[0];
  if (index === 0) return { kind: 'date', label: dateLabel(first.timestamp, now) };
  const prev = groups[index - 1].messages;
  const previous = prev[prev.length - 1];
  if (!sameCalendarDay(first.timestamp, previous.timestamp)) return { kind: 'date', label: dateLabel(first.timestamp, now) };
  if (first.timestamp - previous.timestamp > TIME_LINE_GAP_MS) return { kind: 'time', label: messageTime(first.timestamp) };
  return null;
}

/**
 * Who a message is from, as the thread names them: "You" for the user's own, a wallet address
 * shortened as chat names shorten it, any other sender as stored (an agent's name).
 */
export function senderLabel(senderId: string, ownSenderId: string): string {
  if (senderId === ownSenderId) return 'You';
  return isWalletAddress(senderId.trim()) ? shortWalletAddress(senderId) : senderId;
}
