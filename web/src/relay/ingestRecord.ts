// A record from the relay (a live frame, a message request's intro or a sync answer's record)
// becomes a message of the chat store once, in a chat this user has.
import { authStore, chatStore } from '../stores';
import { isBlockedChat, isTombstoned } from '../stores/chatStore';
import { isWalletAddress } from '../names/qivName';
import { walletChatId } from '../names/walletChatId';
import { walletChatName } from '../names/walletChatName';
import { findMessage, statusRank } from './deliveryStatus';
import { decodeEnvelopeBody, isSecretboxEnvelope, type MessageEnvelope } from './envelope';
import { liveSession, relayClient } from './liveSession';
import { sendDeliveredReceipt } from './receipts';
import { decodeSecretboxEnvelope, lookupSessionKey } from './secretbox';

export const ENCRYPTED_PLACEHOLDER = '[Encrypted message]';

/** The sender as the chat store keeps it: the user's own ids become the user's one id. */
export function normalizeSenderId(senderId: string): string {
  const { walletAddress, deviceId } = authStore.getState();
  const wallet = walletAddress ? walletAddress.trim().toLowerCase() : null;
  const isOwn = (wallet !== null && wallet === senderId.trim().toLowerCase()) || (!!deviceId && deviceId === senderId);
  if (!isOwn) return senderId;
  return wallet || (deviceId as string);
}

/**
 * A chat for a chat id this user has none for, so that every message received shows in the
 * list: a wallet chat named after its peer when the id is the wallet chat of the two wallets.
 */
export function ensureChat(chatId: string, sender: string): boolean {
  const store = chatStore.getState();
  if (store.chats.some((c) => c.id === chatId)) return true;
  if (isBlockedChat(store, chatId)) return false;
  const wallet = authStore.getState().walletAddress;
  const peer = isWalletAddress(sender) ? sender.trim().toLowerCase() : null;
  const verified = !!peer && !!wallet && walletChatId(wallet, peer) === chatId;
  store.upsertChat({
    id: chatId,
    name: peer ? walletChatName(peer) : 'Chat',
    chatType: 'direct',
    pinned: false,
    unreadCount: 0,
    lastTimestamp: null,
    ...(verified ? { peerWalletAddress: peer } : {}),
  });
  relayClient.subscribe(chatId);
  return true;
}

function isOwnRecord(envelope: MessageEnvelope, senderDeviceId: string | null): boolean {
  const device = liveSession()?.deviceId ?? null;
  if (device && (senderDeviceId === device || envelope.senderId === device)) return true;
  const wallet = authStore.getState().walletAddress?.trim().toLowerCase();
  return !!wallet && envelope.senderId.trim().toLowerCase() === wallet;
}

/**
 * Stores a record once; a new one from another sender earns its "delivered" receipt, whether it
 * came live, with a message request or by the sync.
 */
export function ingestRelayRecord(chatId: string, envelope: MessageEnvelope, senderDeviceId: string | null): void {
  const own = isOwnRecord(envelope, senderDeviceId);
  const existing = findMessage(chatId, envelope.messageId);
  if (existing) {
    if (own && statusRank(existing.status) < statusRank('sent')) {
      chatStore.getState().updateMessageStatus(chatId, envelope.messageId, 'sent');
    }
    return;
  }
  // Removed on this device: the relay's copy must not bring it back.
  if (isTombstoned(chatStore.getState(), chatId, envelope.messageId)) return;
  // A blocked peer's records are dropped unread and unacknowledged.
  if (!own && isBlockedChat(chatStore.getState(), chatId)) return;
  if (!own) sendDeliveredReceipt(chatId, envelope.messageId);
  let body;
  if (isSecretboxEnvelope(envelope)) {
    const key = lookupSessionKey(chatId);
    body = key ? decodeSecretboxEnvelope(envelope, key) : null;
  } else {
    body = decodeEnvelopeBody(envelope.ciphertext);
  }
  if (!own) ensureChat(chatId, envelope.senderId);
  chatStore.getState().addMessage({
    messageId: envelope.messageId,
    chatId,
    senderId: normalizeSenderId(envelope.senderId),
    plaintext: body ? body.content : ENCRYPTED_PLACEHOLDER,
    timestamp: envelope.timestamp,
    status: own ? 'sent' : 'received',
    replyTo: body?.replyTo ?? null,
  });
}
