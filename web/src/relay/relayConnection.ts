// The relay session the screens use: one shared RelayClient over the chat, auth, relay and
// settings stores, with the pending queue, the HTTP sync and receipts.
import { authStore, chatStore, relayStore, settingsStore } from '../stores';
import type { QueueItem } from '../stores';
import { isBlockedChat, isTombstoned, messageOrder, syncCursorKey } from '../stores/chatStore';
import type { MessageRecord } from '../stores';
import { isWalletAddress } from '../names/qivName';
import { walletChatName } from '../names/walletChatName';
import { walletChatId } from '../screens/new-chat/walletChatId';
import { decodeEnvelopeBody, encodePlaintextEnvelope, isSecretboxEnvelope, type MessageEnvelope } from './envelope';
import { mustRead, readDelete, readMessageRequest, readReceipt, readRelayRecord, readSyncAnswer } from './frames';
import { RelayClient, type CallSignalFrame } from './relayClient';
import { DEFAULT_RELAY_URL, isUuid, toHttpBase } from './relayUrl';
import { decodeSecretboxEnvelope, encodeSecretboxEnvelope, lookupSessionKey } from './secretbox';
import relayLimits from './relayLimits.json';

export const SUBSCRIBE_LIMIT = 256;
/** The largest frame the relay takes; a larger one closes the socket (the test relay reads the same file). */
export const MAX_RELAY_FRAME_BYTES: number = relayLimits.maxFrameBytes;
/** Socket closes a message may meet between going out and the relay confirming it, before it counts as failed. */
export const MAX_SEND_ATTEMPTS = 5;
export const ENCRYPTED_PLACEHOLDER = '[Encrypted message]';

export const relayClient = new RelayClient();

// The session has one owner: the auth store holds its token and device id, the relay store
// the server and device of the live connection (written only here) and its status. Nothing
// here keeps a copy of either.
interface LiveSession {
  serverUrl: string;
  token: string;
  deviceId: string;
}

/** The connection the functions below work for: from connectRelay until disconnectRelay. */
function liveSession(): LiveSession | null {
  const { status, serverUrl, deviceId } = relayStore.getState();
  const token = authStore.getState().relayToken;
  if (status === 'disconnected' || !serverUrl || !deviceId || !token) return null;
  return { serverUrl, token, deviceId };
}

export type CallSignalListener = (frame: CallSignalFrame) => void;
const callSignalListeners = new Set<CallSignalListener>();

const STATUS_RANK: Record<string, number> = { pending: 0, sent: 1, delivered: 2, read: 3 };

/** Order of delivery statuses; statuses outside it count 0. */
export function statusRank(status: string): number {
  return Object.hasOwn(STATUS_RANK, status) ? STATUS_RANK[status] : 0;
}

export function queueIdFor(messageId: string): string {
  return `q-${messageId}`;
}

function findMessage(chatId: string, messageId: string) {
  return chatStore.getState().messages[chatId]?.find((m) => m.messageId === messageId);
}

// Receipts only ever raise the status of the user's own messages. A received message stays
// "received": the relay may echo one's own read receipts back, and they must not turn a
// received message into "delivered" or "read".
function applyReceipt(chatId: string, messageId: string, status: string): void {
  const message = findMessage(chatId, messageId);
  if (!message || message.status === 'received') return;
  // The peer has it: nothing is left to confirm or resend.
  if (statusRank(status) >= statusRank('delivered')) forgetQueued(queueIdFor(messageId));
  if (statusRank(message.status) < statusRank(status)) {
    chatStore.getState().updateMessageStatus(chatId, messageId, status);
  }
}

export function connectRelay(serverUrl: string, token: string | null, deviceId: string | null): void {
  if (!token || token.trim() === '' || !deviceId || !isUuid(deviceId)) {
    disconnectRelay();
    return;
  }
  relayStore.getState().connect(serverUrl, deviceId);
  closesSinceOpen = 0;
  restorePendingQueue();
  relayClient.connect({
    serverUrl,
    token,
    deviceId,
    onState: (state) => {
      if (state !== 'connected') {
        closesSinceOpen += 1;
        requeueUnconfirmed();
        return;
      }
      closesSinceOpen = 0;
      relayStore.getState().setStatus('connected');
      relayStore.getState().setFailure(null);
      subscribeAllChats();
      flushPendingQueue();
      void syncFromRelay();
    },
    onConnectionStatus: (status) => {
      relayStore.getState().setStatus(status === 'offline' ? 'disconnected' : status);
      // A reconnect that closed without ever opening may be a refused session.
      if (status === 'reconnecting' && closesSinceOpen >= 2) void checkSession();
    },
    onPong: (pongs) => confirmSent(pongs),
    onFailure: (reason) => relayStore.getState().setFailure(reason),
    onRelay: (frame) => ingestRelayRecord(frame.chatId, frame.envelope, frame.senderDeviceId ?? null, { ackDelivery: true }),
    onReceipt: (frame) => applyReceipt(frame.chatId, frame.messageId, frame.status),
    onDelete: (frame) => chatStore.getState().removeMessage(frame.chatId, frame.messageId),
    onMessageRequest: (frame) => {
      const request = readMessageRequest(frame);
      if (!request) return;
      const wallet = authStore.getState().walletAddress;
      // The relay names the requester; the chat id must be the one that wallet and this one give.
      if (!wallet || walletChatId(wallet, request.fromWalletAddress) !== request.chatId) return;
      if (!ensureChat(request.chatId, request.fromWalletAddress)) return;
      if (request.envelope) ingestRelayRecord(request.chatId, request.envelope, null, { ackDelivery: true });
    },
    onCallSignal: (frame) => {
      for (const listener of [...callSignalListeners]) {
        try {
          listener(frame);
        } catch (error) {
          console.warn('[relay] call-signal listener failed', error);
        }
      }
    },
  });
}

export function disconnectRelay(): void {
  relayClient.disconnect();
  relayStore.getState().disconnect();
}

export function reconnectRelay(): void {
  const live = liveSession();
  if (live) {
    connectRelay(live.serverUrl, live.token, live.deviceId);
    return;
  }
  const auth = authStore.getState();
  connectRelay(settingsStore.getState().relayServerUrl ?? DEFAULT_RELAY_URL, auth.relayToken, auth.deviceId);
}

/** Moves a live connection to `url`; without one, the next connect reads the settings. */
export function updateRelayServerUrl(url: string): void {
  const live = liveSession();
  if (live) connectRelay(url, live.token, live.deviceId);
}

export function subscribeChat(chatId: string): void {
  relayClient.subscribe(chatId);
}

export function subscribeAllChats(): void {
  for (const chat of chatStore.getState().chats.slice(0, SUBSCRIBE_LIMIT)) relayClient.subscribe(chat.id);
}

export interface OutgoingMessage {
  messageId: string;
  senderId: string;
  chatId: string;
  text: string;
  timestamp: number;
  replyTo?: string | null;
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

function forgetQueued(queueId: string): void {
  awaitingPong.delete(queueId);
  if (relayStore.getState().pendingQueue.some((q) => q.id === queueId)) relayStore.getState().dequeue(queueId);
}

function wentOut(queueId: string): void {
  relayStore.getState().updateQueueItemStatus(queueId, 'sent');
  awaitingPong.set(queueId, relayClient.ping());
}

function confirmSent(pongs: number): void {
  for (const [queueId, ping] of [...awaitingPong]) if (ping > 0 && ping <= pongs) forgetQueued(queueId);
}

function requeueUnconfirmed(): void {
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
  if (wireSent) wentOut(id);
  return { envelope, wireSent };
}

export function flushPendingQueue(): void {
  for (const item of relayStore.getState().pendingQueue) {
    if (item.status === 'sent') continue;
    if (!relayClient.sendRelay(item.chatId, item.payload)) continue;
    wentOut(item.id);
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

// A relay that restarted without its sessions refuses the token on every reconnect; the socket
// only sees the close. Asking the sync endpoint tells a refused session from a relay still down.
type SessionRefusedListener = () => void;
const sessionRefusedListeners = new Set<SessionRefusedListener>();
let checkingSession = false;
let closesSinceOpen = 0;

/** Calls `listener` when the relay refuses the current token and device: a new login is needed. */
export function onSessionRefused(listener: SessionRefusedListener): () => void {
  sessionRefusedListeners.add(listener);
  return () => sessionRefusedListeners.delete(listener);
}

async function checkSession(): Promise<void> {
  const live = liveSession();
  if (!live || checkingSession) return;
  checkingSession = true;
  try {
    const key = cursorKeyOf(live);
    const cursor = (key ? chatStore.getState().syncCursors[key] : relayStore.getState().syncCursor) ?? '0';
    const url = `${toHttpBase(live.serverUrl)}/api/sync/${live.deviceId}?since=${encodeURIComponent(cursor)}&token=${encodeURIComponent(live.token)}`;
    const res = await fetch(url);
    if (res.status !== 401 || liveSession()?.token !== live.token) return;
    console.warn('[relay] the relay refused this session; logging in again');
    for (const l of [...sessionRefusedListeners]) l();
  } catch {
    // Still unreachable: the next reconnect asks again.
  } finally {
    checkingSession = false;
  }
}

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
function ensureChat(chatId: string, sender: string): boolean {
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

export function ingestRelayRecord(
  chatId: string,
  envelope: MessageEnvelope,
  senderDeviceId: string | null,
  opts: { ackDelivery?: boolean } = {},
): void {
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
  if (!own && opts.ackDelivery) relayClient.sendReceipt(chatId, envelope.messageId, 'delivered');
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

/** Where the stored messages of this relay and user end: the sync goes on from there across restarts. */
function cursorKeyOf(live: LiveSession): string | null {
  const wallet = authStore.getState().walletAddress;
  return wallet ? syncCursorKey(toHttpBase(live.serverUrl), wallet) : null;
}

export async function syncFromRelay(): Promise<void> {
  const live = liveSession();
  if (!live) return;
  const key = cursorKeyOf(live);
  const cursor = (key ? chatStore.getState().syncCursors[key] : relayStore.getState().syncCursor) ?? '0';
  const startedAt = Date.now();
  const url =
    `${toHttpBase(live.serverUrl)}/api/sync/${live.deviceId}` +
    `?since=${encodeURIComponent(cursor)}&token=${encodeURIComponent(live.token)}`;
  let restarted = false;
  try {
    const res = await fetch(url);
    if (!res.ok) return;
    const answer = mustRead(readSyncAnswer, await res.json(), 'sync answer');
    for (const entry of answer.records) {
      const r = mustRead(readRelayRecord, entry, 'sync record');
      ingestRelayRecord(r.chatId, r.envelope, r.senderDeviceId);
    }
    for (const entry of answer.receipts) {
      const r = mustRead(readReceipt, entry, 'sync receipt');
      applyReceipt(r.chatId, r.messageId, r.status);
    }
    for (const entry of answer.tombstones) {
      const t = mustRead(readDelete, entry, 'sync tombstone');
      chatStore.getState().removeMessage(t.chatId, t.messageId);
    }
    if (answer.cursor !== null) {
      // A cursor below the one asked from means the relay's log began again (a relay that lost
      // its data): everything it holds is new to this store.
      restarted = answer.cursor < Number(cursor);
      const next = restarted ? '0' : String(answer.cursor);
      relayStore.getState().setSyncCursor(next);
      relayStore.getState().setLastSyncAt(Date.now());
      if (key) {
        // Two overlapping syncs may finish in either order: the cursor never goes back.
        const held = chatStore.getState().syncCursors[key];
        if (restarted || held === undefined || Number(held) <= answer.cursor) chatStore.getState().setSyncCursorFor(key, next);
      }
      // Everything removed before this sync began is now behind the cursor.
      chatStore.getState().pruneTombstones(startedAt);
    }
  } catch (error) {
    console.warn('[relay] /api/sync failed', error);
  }
  if (restarted) await syncFromRelay();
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

export function addCallSignalListener(listener: CallSignalListener): () => void {
  callSignalListeners.add(listener);
  return () => callSignalListeners.delete(listener);
}

export function emitCallSignal(chatId: string, signal: unknown): void {
  if (relayStore.getState().status !== 'connected') throw new Error('Relay not connected');
  relayClient.sendCallSignal(chatId, signal);
}
