// The user's outgoing messages: each waits in the pending queue until the relay has read it,
// goes out again after a close that may have lost it, and fails after repeated closes.
import { authStore, chatStore, relayStore } from '../stores';
import type { MessageRecord, QueueItem } from '../stores';
import { messageOrder } from '../stores/chatStore';
import { findMessage, statusRank } from './deliveryStatus';
import { encodePlaintextEnvelope, type MessageEnvelope } from './envelope';
import { relayClient } from './liveSession';
import relayLimits from './relayLimits.json';
import { encodeSecretboxEnvelope, lookupSessionKey } from './secretbox';

/** The largest frame the relay takes; a larger one closes the socket (the test relay reads the same file). */
export const MAX_RELAY_FRAME_BYTES: number = relayLimits.maxFrameBytes;
/** Socket closes a message may meet between going out and the relay confirming it, before it counts as failed. */
export const MAX_SEND_ATTEMPTS = 5;

export interface OutgoingMessage {
  messageId: string;
  senderId: string;
  chatId: string;
  text: string;
  timestamp: number;
  replyTo?: string | null;
}

export function queueIdFor(messageId: string): string {
  return `q-${messageId}`;
}

function envelopeFor(m: OutgoingMessage): MessageEnvelope {
  const message = { ...m, content: m.text, replyTo: m.replyTo ?? null };
  const key = lookupSessionKey(m.chatId);
  return key ? encodeSecretboxEnvelope(message, key) : encodePlaintextEnvelope(message);
}

/** The size of the frame that carries `envelope`, in the bytes the relay counts. */
export function relayFrameBytes(chatId: string, envelope: MessageEnvelope): number {
  return new TextEncoder().encode(JSON.stringify({ type: 'relay', chatId, envelope })).length;
}

/** Why the relay would refuse this message, or null when it fits in one frame. */
export function oversizeRefusal(m: OutgoingMessage): string | null {
  const bytes = relayFrameBytes(m.chatId, envelopeFor(m));
  if (bytes <= MAX_RELAY_FRAME_BYTES) return null;
  return `This message is too large to send (${Math.ceil(bytes / 1024)} KB; the relay takes at most ${MAX_RELAY_FRAME_BYTES / 1024} KB). Shorten it or split it.`;
}

// A frame that went out is not yet a frame the relay read: one too large, or one the connection
// lost, closes the socket instead. Its queue item stays, marked "sent", until the pong of a ping
// sent after it; a close before that puts it back to wait for the next open.
const awaitingPong = new Map<string, number>();

/** The message needs no more sending: the relay confirmed it, or the peer has it. */
export function forgetQueued(queueId: string): void {
  awaitingPong.delete(queueId);
  if (relayStore.getState().pendingQueue.some((q) => q.id === queueId)) relayStore.getState().dequeue(queueId);
}

function markSentAwaitingPong(queueId: string): void {
  relayStore.getState().updateQueueItemStatus(queueId, 'sent');
  awaitingPong.set(queueId, relayClient.ping());
}

/** The relay has read every frame sent before its `pongs`-th pong. */
export function confirmSent(pongs: number): void {
  for (const [queueId, ping] of [...awaitingPong]) if (ping > 0 && ping <= pongs) forgetQueued(queueId);
}

/** The socket closed: what it had not confirmed waits again, or fails after too many closes. */
export function requeueUnconfirmed(): void {
  awaitingPong.clear();
  for (const item of relayStore.getState().pendingQueue) {
    if (item.status !== 'sent') continue;
    const relay = relayStore.getState();
    const message = findMessage(item.chatId, item.messageId);
    if (message && statusRank(message.status) >= statusRank('delivered')) {
      relay.dequeue(item.id);
      continue;
    }
    const attempts = item.attempts + 1;
    relay.dequeue(item.id);
    if (attempts > MAX_SEND_ATTEMPTS) {
      if (message) chatStore.getState().updateMessageStatus(item.chatId, item.messageId, 'failed');
      continue;
    }
    relay.enqueue({ ...item, status: 'pending', attempts });
    if (message?.status === 'sent') chatStore.getState().updateMessageStatus(item.chatId, item.messageId, 'pending');
  }
}

export function sendRelayMessage(m: OutgoingMessage): { envelope: MessageEnvelope; wireSent: boolean } {
  const refusal = oversizeRefusal(m);
  if (refusal) throw new Error(refusal);
  const envelope = envelopeFor(m);
  const id = queueIdFor(m.messageId);
  const relay = relayStore.getState();
  forgetQueued(id);
  const item: QueueItem = {
    id,
    messageId: m.messageId,
    chatId: m.chatId,
    payload: envelope,
    status: 'pending',
    attempts: 1,
    createdAt: m.timestamp,
  };
  relay.enqueue(item);
  const wireSent = relayClient.sendRelay(m.chatId, envelope);
  if (wireSent) markSentAwaitingPong(id);
  return { envelope, wireSent };
}

export function flushPendingQueue(): void {
  for (const item of relayStore.getState().pendingQueue) {
    if (item.status === 'sent') continue;
    if (!relayClient.sendRelay(item.chatId, item.payload)) continue;
    markSentAwaitingPong(item.id);
    chatStore.getState().updateMessageStatus(item.chatId, item.messageId, 'sent');
  }
}

/**
 * Own messages left "pending" by an earlier page (the queue lives in memory) go back into the
 * queue, in time order, to go out at the next open. The relay keeps one record per message id
 * and sender, so a message that did go out before the reload still arrives once.
 */
export function restorePendingQueue(): void {
  const { chats, messages } = chatStore.getState();
  const { walletAddress, deviceId } = authStore.getState();
  const own = new Set([walletAddress?.trim().toLowerCase(), deviceId].filter((id): id is string => !!id));
  const queued = new Set(relayStore.getState().pendingQueue.map((q) => q.id));
  const found: MessageRecord[] = [];
  for (const chat of chats) {
    if (chat.chatType === 'ai' || chat.chatType === 'system') continue;
    for (const m of messages[chat.id] ?? []) {
      if (m.status === 'pending' && own.has(m.senderId) && !queued.has(queueIdFor(m.messageId))) found.push(m);
    }
  }
  for (const m of found.sort(messageOrder)) {
    const out = { messageId: m.messageId, senderId: m.senderId, chatId: m.chatId, text: m.plaintext, timestamp: m.timestamp, replyTo: m.replyTo ?? null };
    if (oversizeRefusal(out)) {
      chatStore.getState().updateMessageStatus(m.chatId, m.messageId, 'failed');
      continue;
    }
    relayStore.getState().enqueue({ id: queueIdFor(m.messageId), messageId: m.messageId, chatId: m.chatId, payload: envelopeFor(out), status: 'pending', attempts: 1, createdAt: m.timestamp });
  }
}
