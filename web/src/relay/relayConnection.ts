// The relay session the screens use: opens the shared socket for the auth store's session and
// routes what arrives on it to the modules that handle each kind of frame.
import { authStore, chatStore, relayStore, settingsStore } from '../stores';
import { walletChatId } from '../names/walletChatId';
import { dispatchCallSignal } from './callSignals';
import { readMessageRequest } from './frames';
import { ensureChat, ingestRelayRecord } from './ingestRecord';
import { liveSession, relayClient } from './liveSession';
import { applyReceipt, flushDeliveredReceipts } from './receipts';
import { DEFAULT_RELAY_URL, isUuid } from './relayUrl';
import { syncFromRelay } from './relaySync';
import { confirmSent, flushPendingQueue, requeueUnconfirmed, restorePendingQueue } from './sendQueue';
import { checkSession } from './sessionCheck';

export const SUBSCRIBE_LIMIT = 256;

let closesSinceOpen = 0;

function onMessageRequest(frame: unknown): void {
  const request = readMessageRequest(frame);
  if (!request) return;
  const wallet = authStore.getState().walletAddress;
  // The relay names the requester; the chat id must be the one that wallet and this one give.
  if (!wallet || walletChatId(wallet, request.fromWalletAddress) !== request.chatId) return;
  if (!ensureChat(request.chatId, request.fromWalletAddress)) return;
  if (request.envelope) ingestRelayRecord(request.chatId, request.envelope, null);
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
      flushDeliveredReceipts();
      void syncFromRelay();
    },
    onConnectionStatus: (status) => {
      relayStore.getState().setStatus(status === 'offline' ? 'disconnected' : status);
      // A reconnect that closed without ever opening may be a refused session.
      if (status === 'reconnecting' && closesSinceOpen >= 2) void checkSession();
    },
    onPong: (pongs) => confirmSent(pongs),
    onFailure: (reason) => relayStore.getState().setFailure(reason),
    onRelay: (frame) => ingestRelayRecord(frame.chatId, frame.envelope, frame.senderDeviceId ?? null),
    onReceipt: (frame) => applyReceipt(frame.chatId, frame.messageId, frame.status),
    onDelete: (frame) => chatStore.getState().removeMessage(frame.chatId, frame.messageId),
    onMessageRequest,
    onCallSignal: dispatchCallSignal,
  });
}

export function disconnectRelay(): void {
  relayClient.disconnect();
  relayStore.getState().disconnect();
}

type ReconnectListener = () => void;
const reconnectListeners = new Set<ReconnectListener>();

/** Calls `listener` when the user asks to go online while there is no session to open: a login is due. */
export function onReconnectAsked(listener: ReconnectListener): () => void {
  reconnectListeners.add(listener);
  return () => reconnectListeners.delete(listener);
}

export function reconnectRelay(): void {
  const live = liveSession();
  if (live) {
    connectRelay(live.serverUrl, live.token, live.deviceId);
    return;
  }
  const auth = authStore.getState();
  if (!auth.relayToken) {
    for (const l of [...reconnectListeners]) l();
    return;
  }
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
