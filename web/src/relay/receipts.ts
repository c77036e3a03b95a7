// Receipts both ways: the peer's "delivered" and "read" raise the user's own messages; this
// device tells the sender what it received and what the user read.
import { chatStore } from '../stores';
import { findMessage, statusRank } from './deliveryStatus';
import { relayClient } from './liveSession';
import { forgetQueued, queueIdFor } from './sendQueue';

// Receipts only ever raise the status of the user's own messages. A received message stays
// "received": the relay may echo one's own read receipts back, and they must not turn a
// received message into "delivered" or "read".
export function applyReceipt(chatId: string, messageId: string, status: string): void {
  const message = findMessage(chatId, messageId);
  if (!message || message.status === 'received') return;
  // The peer has it: nothing is left to confirm or resend.
  if (statusRank(status) >= statusRank('delivered')) forgetQueued(queueIdFor(messageId));
  if (statusRank(message.status) < statusRank(status)) {
    chatStore.getState().updateMessageStatus(chatId, messageId, status);
  }
}

// "Delivered" receipts that found the socket closed (a sync may answer after a close): they go
// out at the next open, so every message that arrived is acknowledged once.
const deliveredWaiting = new Map<string, { chatId: string; messageId: string }>();

/** Tells the sender a message reached this device, now or at the next open. */
export function sendDeliveredReceipt(chatId: string, messageId: string): void {
  if (relayClient.sendReceipt(chatId, messageId, 'delivered')) return;
  deliveredWaiting.set(`${chatId}\n${messageId}`, { chatId, messageId });
}

/** Sends the "delivered" receipts that waited for an open socket, for messages still here. */
export function flushDeliveredReceipts(): void {
  for (const [key, { chatId, messageId }] of [...deliveredWaiting]) {
    if (findMessage(chatId, messageId)?.status === 'received' && !relayClient.sendReceipt(chatId, messageId, 'delivered')) return;
    deliveredWaiting.delete(key);
  }
}

// Messages whose "read" receipt went out during this page's life: each is sent once, and one
// that could not go out (socket closed) is tried again on the next call.
const readReceiptsSent = new Set<string>();

/** Marks the chat's received messages read at the sender's end, once per message. */
export function sendReadReceipts(chatId: string): void {
  for (const m of chatStore.getState().messages[chatId] ?? []) {
    if (m.status !== 'received') continue;
    const key = `${chatId}\n${m.messageId}`;
    if (readReceiptsSent.has(key)) continue;
    if (relayClient.sendReceipt(chatId, m.messageId, 'read')) readReceiptsSent.add(key);
  }
}
