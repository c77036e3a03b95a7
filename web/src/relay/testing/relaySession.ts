// The world of the relay session's unit tests: a fake socket and fetch, a signed-in user, and
// a connection opened the way the app opens it.
import { afterEach, beforeEach, expect, vi } from 'vitest';
import { authStore, chatStore, relayStore } from '../../stores';
import type { MessageRecord } from '../../stores';
import { encodePlaintextEnvelope, type MessageEnvelope } from '../envelope';
import { relayClient } from '../liveSession';
import { connectRelay, disconnectRelay } from '../relayConnection';
import { FakeWebSocket } from './fakeWebSocket';

export const DEVICE = '11111111-2222-4333-8444-555555555555';
export const PEER_DEVICE = '99999999-2222-4333-8444-555555555555';
export const WALLET = '0xAbCdEf0123456789aBcDeF0123456789AbCdEf01';
export const PEER = '0x1111111111111111111111111111111111111111';

export function envelope(messageId: string, senderId = PEER, content = 'hello', chatId = 'c1'): MessageEnvelope {
  return encodePlaintextEnvelope({ messageId, senderId, chatId, content, timestamp: 1_000 });
}

export function message(messageId: string, status: string, senderId = WALLET.toLowerCase()): MessageRecord {
  return { messageId, chatId: 'c1', senderId, plaintext: 'x', timestamp: 1, status, replyTo: null };
}

export const messagesOf = (chatId = 'c1') => chatStore.getState().messages[chatId] ?? [];
export const statusOf = (id: string, chatId = 'c1') => messagesOf(chatId).find((m) => m.messageId === id)?.status;

export function jsonResponse(value: unknown, status = 200) {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

/** Installs the fakes around each test of the file; `fetch()` is the fetch of the running test. */
export function useRelaySession(): { fetch: () => ReturnType<typeof vi.fn> } {
  let fetchMock = vi.fn();
  beforeEach(() => {
    FakeWebSocket.reset();
    vi.stubGlobal('WebSocket', FakeWebSocket);
    fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    relayClient.subs.clear();
    chatStore.getState().clearAll();
    relayStore.setState({ status: 'disconnected', syncCursor: null, lastSyncAt: null, pendingQueue: [] });
    authStore.setState({ walletAddress: WALLET, deviceId: DEVICE, relayToken: null });
  });
  afterEach(() => {
    disconnectRelay();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
  return { fetch: () => fetchMock };
}

/** Connects and opens the socket; the sync on open answers `syncAnswer`. */
export async function connectOpen(syncAnswer: { cursor: number } = { cursor: 0 }): Promise<FakeWebSocket> {
  const fetchMock = fetch as unknown as ReturnType<typeof vi.fn>;
  fetchMock.mockResolvedValue(jsonResponse(syncAnswer));
  authStore.setState({ relayToken: 'tok' });
  connectRelay('wss://relay.test/', 'tok', DEVICE);
  const ws = FakeWebSocket.latest();
  ws.open();
  await vi.waitFor(() => expect(relayStore.getState().syncCursor).toBe(String(syncAnswer.cursor)), 5_000);
  return ws;
}
