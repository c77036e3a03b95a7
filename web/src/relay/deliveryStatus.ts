// Where a message stands on its way to the peer: the order of its statuses, which only ever
// move up it.
import { chatStore } from '../stores';
import type { MessageRecord } from '../stores';

const STATUS_RANK: Record<string, number> = { pending: 0, sent: 1, delivered: 2, read: 3 };

/** Order of delivery statuses; statuses outside it count 0. */
export function statusRank(status: string): number {
  return Object.hasOwn(STATUS_RANK, status) ? STATUS_RANK[status] : 0;
}

export function findMessage(chatId: string, messageId: string): MessageRecord | undefined {
  return chatStore.getState().messages[chatId]?.find((m) => m.messageId === messageId);
}
