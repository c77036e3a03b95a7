import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore, chatStore, relayStore } from '../stores';
import type { MessageRecord } from '../stores';
import { encodePlaintextEnvelope, SECRETBOX_MARKER, type MessageEnvelope } from './envelope';
import {
  connectRelay,
  disconnectRelay,
  emitCallSignal,
  ingestRelayRecord,
  MAX_SEND_ATTEMPTS,
  normalizeSenderId,
  onSessionRefused,
  oversizeRefusal,
  reconnectRelay,
  restorePendingQueue,
  relayClient,
  sendReadReceipts,
  sendRelayMessage,
  statusRank,
  subscribeAllChats,
  subscribeChat,
  syncFromRelay,
} from './relayConnection';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { walletChatId } from '../screens/new-chat/walletChatId';
import { DEFAULT_RELAY_URL } from './relayUrl';

const DEVICE = '11111111-2222-4333-8444-555555555555';
const PEER_DEVICE = '99999999-2222-4333-8444-555555555555';
const WALLET = '0xAbCdEf0123456789aBcDeF0123456789AbCdEf01';
const PEER = '0x1111111111111111111111111111111111111111';

function envelope(messageId: string, senderId = PEER, content = 'hello', chatId = 'c1'): MessageEnvelope {
  return encodePlaintextEnvelope({ messageId, senderId, chatId, content, timestamp: 1_000 });
}

function message(messageId: string, status: string, senderId = WALLET.toLowerCase()): MessageRecord {
  return { messageId, chatId: 'c1', senderId, plaintext: 'x', timestamp: 1, status, replyTo: null };
}

const messagesOf = (chatId = 'c1') => chatStore.getState().messages[chatId] ?? [];
const statusOf = (id: string) => messagesOf().find((m) => m.messageId === id)?.status;

function jsonResponse(value: unknown, status = 200) {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

let fetchMock: ReturnType<typeof vi.fn>;

/** Connects and opens the socket; the sync on open answers `syncAnswer`. */
async function connectOpen(syncAnswer: { cursor: number } = { cursor: 0 }) {
  fetchMock.mockResolvedValue(jsonResponse(syncAnswer));
  authStore.setState({ relayToken: 'tok' });
  connectRelay('wss://relay.test/', 'tok', DEVICE);
  const ws = FakeWebSocket.latest();
  ws.open();
  await vi.waitFor(() => expect(relayStore.getState().syncCursor).toBe(String(syncAnswer.cursor)), 5_000);
  return ws;
}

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

describe('connectRelay', () => {
  it.each([
    ['a token of spaces', '   ', DEVICE],
    ['no token', null, DEVICE],
    ['the registration alias as device id', 'tok', 'local'],
  ])('with %s disconnects instead of connecting', (_name, token, deviceId) => {
    relayStore.getState().setStatus('connected');
    connectRelay('wss://relay.test', token, deviceId);
    expect(FakeWebSocket.instances).toHaveLength(0);
    expect(relayStore.getState().status).toBe('disconnected');
  });

  it('tracks the socket in the relay store and reconnects with the session after going offline', async () => {
    connectRelay('wss://relay.test', 'tok', DEVICE);
    expect(relayStore.getState().status).toBe('connecting');
    const ws = FakeWebSocket.latest();
    expect(ws.url).toBe(`wss://relay.test/ws?token=tok&deviceId=${DEVICE}`);
    fetchMock.mockResolvedValue(jsonResponse({ cursor: 1 }));
    ws.open();
    expect(relayStore.getState().status).toBe('connected');
    ws.finishClose();
    expect(relayStore.getState().status).toBe('reconnecting');

    disconnectRelay();
    expect(relayStore.getState().status).toBe('disconnected');
    authStore.setState({ relayToken: 'tok2' });
    reconnectRelay(); // "Go Online": the session's current token and device id
    expect(FakeWebSocket.latest().url).toBe(`${DEFAULT_RELAY_URL}/ws?token=tok2&deviceId=${DEVICE}`);
  });
});

describe('ingestRelayRecord', () => {
  it.each([
    // name, stored status (or none), sender device, envelope sender, live, final status, receipts sent
    ['own pending becomes sent', 'pending', DEVICE, WALLET.toLowerCase(), true, 'sent', 0],
    ['own delivered stays', 'delivered', DEVICE, WALLET.toLowerCase(), true, 'delivered', 0],
    ['own read stays', 'read', null, WALLET.toUpperCase(), true, 'read', 0],
    ['own new record is stored as sent', null, DEVICE, WALLET.toLowerCase(), true, 'sent', 0],
    ["another sender's live frame gets one delivered receipt", null, PEER_DEVICE, PEER, true, 'received', 1],
    ["another sender's synced record gets none", null, PEER_DEVICE, PEER, false, 'received', 0],
    ['a duplicate gets none and adds nothing', 'received', PEER_DEVICE, PEER, true, 'received', 0],
  ])('%s', async (_name, stored, senderDevice, senderId, live, finalStatus, receipts) => {
    const ws = await connectOpen();
    if (stored) chatStore.getState().addMessage(message('m1', stored, senderId));
    ingestRelayRecord('c1', envelope('m1', senderId), senderDevice, { ackDelivery: live });
    expect(messagesOf()).toHaveLength(1);
    expect(statusOf('m1')).toBe(finalStatus);
    expect(ws.sentOf('receipt')).toEqual(
      Array.from({ length: receipts }, () => ({ type: 'receipt', chatId: 'c1', messageId: 'm1', status: 'delivered' })),
    );
  });

  it.each([
    ['a sealed envelope', { signature: SECRETBOX_MARKER }, '[Encrypted message]'],
    ['a ciphertext that is not base64', { ciphertext: '!!!' }, '[Encrypted message]'],
    ['a body that is not an object', { ciphertext: btoa('[1,2]') }, '[Encrypted message]'],
    ['a body without text content', { ciphertext: btoa('{"content":5}') }, '[Encrypted message]'],
    ['other markers around a readable body', { nonce: 'n', signature: 's' }, 'hello'],
  ])('reads %s as %j', (_name, patch, shown) => {
    ingestRelayRecord('c1', { ...envelope('m1'), ...patch }, PEER_DEVICE);
    expect(messagesOf()[0]).toMatchObject({ plaintext: shown, status: 'received', senderId: PEER, replyTo: null });
  });

  it('keeps the reply target and gives the user one sender id', async () => {
    await connectOpen();
    const env = encodePlaintextEnvelope({ messageId: 'm2', senderId: DEVICE, chatId: 'c1', content: 'r', timestamp: 5, replyTo: 'm1' });
    ingestRelayRecord('c1', env, null);
    expect(messagesOf()[0]).toMatchObject({ senderId: WALLET.toLowerCase(), replyTo: 'm1', status: 'sent' });
  });
});

describe('chats this user has no record for', () => {
  const walletChat = walletChatId(WALLET, PEER);
  const chatOf = (id: string) => chatStore.getState().chats.find((c) => c.id === id);

  it('a message-request opens the wallet chat with its intro unread, and subscribes it', async () => {
    const ws = await connectOpen();
    const intro = envelope('intro-1', PEER, 'Hi, it is Ada', walletChat);
    ws.receive({ type: 'message-request', chatId: walletChat, fromWalletAddress: PEER.toUpperCase().replace('0X', '0x'), kexPublicKey: 'k', envelope: intro });
    expect(chatOf(walletChat)).toMatchObject({
      name: 'Wallet 0x1111...1111', chatType: 'direct', unreadCount: 1, lastMessage: 'Hi, it is Ada', peerWalletAddress: PEER,
    });
    expect(ws.sentOf('subscribe').map((f) => f.chatId)).toContain(walletChat);
    expect(ws.sentOf('receipt')).toEqual([{ type: 'receipt', chatId: walletChat, messageId: 'intro-1', status: 'delivered' }]);
    // The same intro again by sync adds nothing and counts nothing.
    fetchMock.mockResolvedValueOnce(jsonResponse({ records: [{ chatId: walletChat, envelope: intro, senderDeviceId: PEER_DEVICE }], cursor: 3 }));
    await syncFromRelay();
    expect([messagesOf(walletChat).length, chatOf(walletChat)?.unreadCount]).toEqual([1, 1]);
  });

  it.each([
    ['a chat id that is not the wallet chat of the two wallets', { chatId: 'c-other', fromWalletAddress: PEER }],
    ['a requester that is not a wallet address', { chatId: walletChat, fromWalletAddress: 'bea' }],
  ])('a message-request with %s is ignored', async (_name, frame) => {
    const ws = await connectOpen();
    ws.receive({ type: 'message-request', kexPublicKey: 'k', ...frame });
    expect(chatStore.getState().chats).toEqual([]);
  });

  it("a peer's record under an unknown chat id makes the chat; only the wallet chat of both gets the peer's address", async () => {
    await connectOpen();
    fetchMock.mockResolvedValueOnce(
      jsonResponse({
        records: [
          { chatId: walletChat, envelope: envelope('a', PEER, 'first', walletChat), senderDeviceId: PEER_DEVICE },
          { chatId: walletChat, envelope: envelope('b', PEER, 'second', walletChat), senderDeviceId: PEER_DEVICE },
          { chatId: 'c-group', envelope: envelope('c', PEER, 'group', 'c-group'), senderDeviceId: PEER_DEVICE },
          { chatId: 'c-mine', envelope: envelope('d', WALLET, 'own', 'c-mine'), senderDeviceId: DEVICE },
        ],
        cursor: 5,
      }),
    );
    await syncFromRelay();
    expect(chatOf(walletChat)).toMatchObject({ name: 'Wallet 0x1111...1111', unreadCount: 2, peerWalletAddress: PEER });
    expect(chatOf('c-group')).toMatchObject({ name: 'Wallet 0x1111...1111', unreadCount: 1 });
    expect(chatOf('c-group')?.peerWalletAddress).toBeUndefined();
    expect(chatOf('c-mine')).toBeUndefined();
  });
});

describe('a blocked chat', () => {
  const walletChat = walletChatId(WALLET, PEER);
  const chatOf = (id: string) => chatStore.getState().chats.find((c) => c.id === id);

  it("stays gone through the peer's requests, live records and syncs, until the user opens it again", async () => {
    const ws = await connectOpen();
    ws.receive({ type: 'message-request', chatId: walletChat, fromWalletAddress: PEER, kexPublicKey: 'k', envelope: envelope('i', PEER, 'hi', walletChat) });
    chatStore.getState().blockChat(walletChat);
    expect(chatOf(walletChat)).toBeUndefined();
    const receiptsBefore = ws.sentOf('receipt').length;

    ws.receive({ type: 'message-request', chatId: walletChat, fromWalletAddress: PEER, kexPublicKey: 'k', envelope: envelope('j', PEER, 'again', walletChat) });
    ingestRelayRecord(walletChat, envelope('k', PEER, 'live', walletChat), PEER_DEVICE, { ackDelivery: true });
    fetchMock.mockResolvedValueOnce(
      jsonResponse({ records: [{ chatId: walletChat, envelope: envelope('l', PEER, 'synced', walletChat), senderDeviceId: PEER_DEVICE }], cursor: 9 }),
    );
    await syncFromRelay();
    expect(chatOf(walletChat)).toBeUndefined();
    expect(messagesOf(walletChat).map((m) => m.messageId)).toEqual(['i']);
    expect(ws.sentOf('receipt')).toHaveLength(receiptsBefore);

    // Opening the chat again (as New Chat does) lifts the block.
    chatStore.getState().upsertChat({ id: walletChat, name: 'Ada', chatType: 'direct', pinned: false, unreadCount: 0, lastTimestamp: null });
    ingestRelayRecord(walletChat, envelope('m', PEER, 'welcome back', walletChat), PEER_DEVICE);
    expect(messagesOf(walletChat).map((m) => m.messageId)).toEqual(['i', 'm']);
  });
});

describe('normalizeSenderId', () => {
  it.each([
    [` ${WALLET.toUpperCase()} `, WALLET, DEVICE, WALLET.toLowerCase()],
    [DEVICE, WALLET, DEVICE, WALLET.toLowerCase()],
    [DEVICE, null, DEVICE, DEVICE],
    [PEER, WALLET, DEVICE, PEER],
    [DEVICE.toUpperCase(), null, DEVICE, DEVICE.toUpperCase()],
  ])('%s with wallet %s and device %s is %s', (sender, wallet, device, expected) => {
    authStore.setState({ walletAddress: wallet, deviceId: device });
    expect(normalizeSenderId(sender)).toBe(expected);
  });
});

describe('receipts', () => {
  it.each([
    ['pending', 0],
    ['sent', 1],
    ['delivered', 2],
    ['read', 3],
    ['received', 0],
    ['failed', 0],
  ])('%s ranks %i', (status, rank) => {
    expect(statusRank(status)).toBe(rank);
  });

  it.each([
    ['sent', 'delivered', 'delivered'],
    ['delivered', 'read', 'read'],
    ['read', 'delivered', 'read'],
    ['pending', 'read', 'read'],
    // An echo of one's own read receipt names a received message: it stays received.
    ['received', 'read', 'received'],
    ['received', 'delivered', 'received'],
  ])('a %s message given a %s receipt, by frame or by sync, is %s', async (stored, receipt, expected) => {
    const ws = await connectOpen();
    chatStore.getState().addMessage(message('m1', stored));
    ws.receive({ type: 'receipt', chatId: 'c1', messageId: 'm1', status: receipt });
    expect(statusOf('m1')).toBe(expected);

    chatStore.getState().addMessage(message('m1', stored));
    fetchMock.mockResolvedValueOnce(jsonResponse({ receipts: [{ chatId: 'c1', messageId: 'm1', status: receipt }], cursor: 2 }));
    await syncFromRelay();
    expect(statusOf('m1')).toBe(expected);
  });

  it('a receipt for a message not in the store changes nothing', async () => {
    const ws = await connectOpen();
    const before = chatStore.getState().messages;
    ws.receive({ type: 'receipt', chatId: 'c1', messageId: 'ghost', status: 'read' });
    expect(chatStore.getState().messages).toEqual(before);
  });

  it('a read receipt goes out once per received message; one missed while closed goes next time', async () => {
    const ws = await connectOpen();
    for (const [id, status] of [['a', 'received'], ['b', 'sent'], ['c', 'received']]) {
      chatStore.getState().addMessage(message(id, status));
    }
    sendReadReceipts('c1');
    sendReadReceipts('c1');
    expect(ws.sentOf('receipt').map((f) => f.messageId)).toEqual(['a', 'c']);
    expect(statusOf('a')).toBe('received');
    disconnectRelay();
    chatStore.getState().addMessage(message('d', 'received'));
    sendReadReceipts('c1');
    expect(ws.sentOf('receipt')).toHaveLength(2);
    const again = await connectOpen();
    sendReadReceipts('c1');
    expect(again.sentOf('receipt').map((f) => f.messageId)).toEqual(['d']);
  });
});

describe('sending', () => {
  it('a message sent while offline waits with one attempt and goes out in order right after open, before the sync', async () => {
    const sent: string[] = [];
    authStore.setState({ relayToken: 'tok' });
    connectRelay('wss://relay.test', 'tok', DEVICE);
    const ws = FakeWebSocket.latest();
    for (const id of ['m1', 'm2']) {
      chatStore.getState().addMessage(message(id, 'pending'));
      const { wireSent } = sendRelayMessage({ messageId: id, senderId: WALLET.toLowerCase(), chatId: 'c1', text: id, timestamp: 7 });
      expect(wireSent).toBe(false);
    }
    expect(relayStore.getState().pendingQueue.map((q) => [q.id, q.attempts, q.status])).toEqual([
      ['q-m1', 1, 'pending'],
      ['q-m2', 1, 'pending'],
    ]);
    fetchMock.mockImplementation(async () => {
      sent.push('sync');
      return jsonResponse({ cursor: 1 });
    });
    const realSend = ws.send.bind(ws);
    ws.send = (text: string) => {
      const f = JSON.parse(text) as { type: string; envelope?: MessageEnvelope };
      if (f.type === 'relay') sent.push(f.envelope!.messageId);
      realSend(text);
    };
    ws.answerPings = true;
    ws.open();
    await vi.waitFor(() => expect(sent).toContain('sync'), 5_000);
    expect(sent).toEqual(['m1', 'm2', 'sync']);
    await vi.waitFor(() => expect(relayStore.getState().pendingQueue).toEqual([]), 5_000);
    expect([statusOf('m1'), statusOf('m2')]).toEqual(['sent', 'sent']);
  });

  it('a message sent while connected leaves no queue item once the relay answered; a resend replaces its item', async () => {
    const ws = await connectOpen();
    ws.answerPings = true;
    const { envelope: env, wireSent } = sendRelayMessage({
      messageId: 'm1', senderId: 's', chatId: 'c1', text: 'hi', timestamp: 3, replyTo: null,
    });
    expect(wireSent).toBe(true);
    expect(ws.sentOf('relay')).toEqual([{ type: 'relay', chatId: 'c1', envelope: env }]);
    await vi.waitFor(() => expect(relayStore.getState().pendingQueue).toEqual([]), 5_000);
    disconnectRelay();
    sendRelayMessage({ messageId: 'm9', senderId: 's', chatId: 'c1', text: 'a', timestamp: 3 });
    sendRelayMessage({ messageId: 'm9', senderId: 's', chatId: 'c1', text: 'b', timestamp: 3 });
    expect(relayStore.getState().pendingQueue.map((q) => q.id)).toEqual(['q-m9']);
  });

  it('a message the socket closes on before the relay answered waits again as pending, and fails after repeated closes', async () => {
    let ws = await connectOpen();
    chatStore.getState().addMessage(message('m1', 'pending'));
    const { wireSent } = sendRelayMessage({ messageId: 'm1', senderId: WALLET.toLowerCase(), chatId: 'c1', text: 'x', timestamp: 1 });
    expect([wireSent, relayStore.getState().pendingQueue[0].status]).toEqual([true, 'sent']);
    chatStore.getState().updateMessageStatus('c1', 'm1', 'sent'); // as the thread does
    ws.finishClose();
    expect(statusOf('m1')).toBe('pending');
    expect(relayStore.getState().pendingQueue.map((q) => [q.status, q.attempts])).toEqual([['pending', 2]]);
    for (let close = 2; close <= MAX_SEND_ATTEMPTS; close += 1) {
      ws = await connectOpen();
      expect(ws.sentOf('relay').map((f) => (f.envelope as MessageEnvelope).messageId)).toEqual(['m1']);
      expect(statusOf('m1')).toBe('sent');
      ws.finishClose();
    }
    expect(statusOf('m1')).toBe('failed');
    expect(relayStore.getState().pendingQueue).toEqual([]);
  });

  it('a delivered receipt confirms a message still waiting for the pong', async () => {
    const ws = await connectOpen();
    chatStore.getState().addMessage(message('m1', 'sent'));
    sendRelayMessage({ messageId: 'm1', senderId: WALLET.toLowerCase(), chatId: 'c1', text: 'x', timestamp: 1 });
    ws.receive({ type: 'receipt', chatId: 'c1', messageId: 'm1', status: 'delivered' });
    expect(relayStore.getState().pendingQueue).toEqual([]);
    ws.finishClose();
    expect(statusOf('m1')).toBe('delivered');
  });

  it('refuses, before sending, a message whose frame the relay would not take', async () => {
    const ws = await connectOpen();
    const out = (text: string) => ({ messageId: 'm1', senderId: WALLET.toLowerCase(), chatId: 'c1', text, timestamp: 1 });
    expect(oversizeRefusal(out('x'.repeat(100_000)))).toBeNull();
    expect(oversizeRefusal(out('x'.repeat(300_000)))).toBe(
      'This message is too large to send (391 KB; the relay takes at most 256 KB). Shorten it or split it.',
    );
    expect(() => sendRelayMessage(out('é'.repeat(120_000)))).toThrow(/too large to send/);
    expect(ws.sentOf('relay')).toEqual([]);
    expect(relayStore.getState().pendingQueue).toEqual([]);
  });

  it('own messages left pending by an earlier page are queued again, in time order, and go out once', async () => {
    const own = WALLET.toLowerCase();
    chatStore.getState().setChats([
      { id: 'c1', name: 'Bea', chatType: 'direct', pinned: false },
      { id: 'ai', name: 'Qwen', chatType: 'ai', pinned: false },
      { id: 'notes', name: 'Notes', chatType: 'system', pinned: false },
    ]);
    chatStore.getState().setMessages('c1', [
      { ...message('late', 'pending', own), timestamp: 20, replyTo: 'theirs' },
      { ...message('early', 'pending', own), timestamp: 10 },
      { ...message('theirs', 'received', PEER), timestamp: 5 },
      { ...message('done', 'sent', own), timestamp: 7 },
    ]);
    chatStore.getState().setMessages('ai', [{ ...message('q', 'pending', own), chatId: 'ai' }]);
    chatStore.getState().setMessages('notes', [{ ...message('n', 'pending', own), chatId: 'notes' }]);
    const ws = await connectOpen();
    restorePendingQueue(); // a second look adds nothing
    const relayed = ws.sentOf('relay').map((f) => f.envelope as MessageEnvelope);
    expect(relayed.map((e) => e.messageId)).toEqual(['early', 'late']);
    expect(relayed.map((e) => e.timestamp)).toEqual([10, 20]);
    expect([statusOf('early'), statusOf('late')]).toEqual(['sent', 'sent']);
  });

  it('a reconnect refused without opening asks the relay, and a 401 asks for a new login', async () => {
    const refused = vi.fn();
    const stop = onSessionRefused(refused);
    const ws = await connectOpen();
    fetchMock.mockResolvedValue(new Response('invalid token or device', { status: 401 }));
    ws.finishClose(); // the relay went away
    expect(refused).not.toHaveBeenCalled();
    const first = FakeWebSocket.latest();
    await vi.waitFor(() => expect(FakeWebSocket.latest()).not.toBe(first), 5_000);
    FakeWebSocket.latest().finishClose(); // its reconnect closes without opening
    await vi.waitFor(() => expect(refused).toHaveBeenCalledTimes(1), 5_000);
    expect(String(fetchMock.mock.calls.at(-1)![0])).toMatch(/\/api\/sync\/.*token=tok/);
    stop();
  });

  it('subscribes the first 256 chats; the 257th only through its open thread', async () => {
    const chats = Array.from({ length: 257 }, (_, i) => ({ id: `chat-${i}`, name: `${i}`, chatType: 'direct', pinned: false }));
    chatStore.getState().setChats(chats);
    const ws = await connectOpen();
    const subscribed = () => new Set(ws.sentOf('subscribe').map((f) => f.chatId));
    expect(subscribed().size).toBe(256);
    expect(subscribed().has('chat-256')).toBe(false);
    subscribeAllChats();
    expect(subscribed().has('chat-256')).toBe(false);
    subscribeChat('chat-256');
    expect(subscribed().has('chat-256')).toBe(true);
  });

  it('call signals need a connected relay', async () => {
    expect(() => emitCallSignal('c1', { kind: 'offer' })).toThrow('Relay not connected');
    const ws = await connectOpen();
    emitCallSignal('c1', { kind: 'offer' });
    expect(ws.sentOf('webrtc-signal')).toEqual([{ type: 'webrtc-signal', chatId: 'c1', signal: { kind: 'offer' } }]);
  });
});

describe('syncFromRelay', () => {
  it('asks from the stored cursor and applies records, receipts and tombstones in order', async () => {
    await connectOpen({ cursor: 4 });
    expect(fetchMock.mock.calls[0][0]).toBe(`https://relay.test/api/sync/${DEVICE}?since=0&token=tok`);
    expect(relayStore.getState().syncCursor).toBe('4');
    chatStore.getState().addMessage(message('mine', 'sent'));
    chatStore.getState().addMessage(message('gone', 'received', PEER));
    fetchMock.mockResolvedValueOnce(
      jsonResponse({
        records: [{ chatId: 'c1', envelope: envelope('new'), senderDeviceId: PEER_DEVICE }],
        receipts: [{ chatId: 'c1', messageId: 'mine', status: 'delivered' }],
        tombstones: [{ chatId: 'c1', messageId: 'gone' }],
        cursor: 9,
      }),
    );
    await syncFromRelay();
    expect(fetchMock.mock.calls[1][0]).toContain('?since=4&');
    expect(messagesOf().map((m) => [m.messageId, m.status])).toEqual([
      ['mine', 'delivered'],
      ['new', 'received'],
    ]);
    expect(relayStore.getState().syncCursor).toBe('9');
  });

  it.each([
    ['a cursor given as text', () => jsonResponse({ records: [], cursor: '12' }), false],
    ['a refusal', () => new Response('no', { status: 500 }), false],
    ['a network failure', () => Promise.reject(new TypeError('offline')), true],
    ['a record that cannot be read', () => jsonResponse({ records: [{ chatId: 'c1', envelope: null }], cursor: 3 }), true],
  ])('%s leaves the cursor where it was', async (_name, answer, warns) => {
    await connectOpen({ cursor: 4 });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    relayStore.getState().setLastSyncAt(111);
    fetchMock.mockImplementationOnce(answer);
    await syncFromRelay();
    expect([relayStore.getState().syncCursor, relayStore.getState().lastSyncAt]).toEqual(['4', 111]);
    expect(warn.mock.calls.some((c) => c[0] === '[relay] /api/sync failed')).toBe(warns);
  });

  it('goes on from the cursor of this relay and user, and keeps what was removed here removed', async () => {
    const key = `https://relay.test\n${WALLET.toLowerCase()}`;
    chatStore.getState().setSyncCursorFor(key, '40');
    chatStore.getState().setSyncCursorFor(`https://other.test\n${WALLET.toLowerCase()}`, '99');
    await connectOpen({ cursor: 44 });
    expect(fetchMock.mock.calls[0][0]).toContain('?since=40&');
    expect(chatStore.getState().syncCursors[key]).toBe('44');

    // A message that came live is deleted here and its history cleared before the next sync.
    for (const id of ['live', 'kept', 'cleared']) ingestRelayRecord('c1', envelope(id), PEER_DEVICE);
    const now = Date.now();
    const clock = vi.spyOn(Date, 'now').mockReturnValue(now - 1_000);
    chatStore.getState().removeMessage('c1', 'live');
    chatStore.getState().setMessages('c1', messagesOf().filter((m) => m.messageId === 'kept'));
    clock.mockRestore();
    const records = ['live', 'kept', 'cleared'].map((id) => ({ chatId: 'c1', envelope: envelope(id), senderDeviceId: PEER_DEVICE }));
    fetchMock.mockResolvedValueOnce(jsonResponse({ records, cursor: 47 }));
    await syncFromRelay();
    expect(messagesOf().map((m) => m.messageId)).toEqual(['kept']);
    expect(chatStore.getState().tombstones).toEqual({});
    // Of two overlapping syncs, the one finishing last with the older answer never moves the cursor back.
    let answerSlow: (r: Response) => void = () => {};
    fetchMock.mockImplementationOnce(() => new Promise<Response>((r) => (answerSlow = r)));
    fetchMock.mockResolvedValueOnce(jsonResponse({ cursor: 52 }));
    const slow = syncFromRelay();
    await syncFromRelay();
    answerSlow(jsonResponse({ cursor: 49 }));
    await slow;
    expect(chatStore.getState().syncCursors[key]).toBe('52');
  });

  it('syncs again from the start when the relay answers a cursor below the one asked from', async () => {
    await connectOpen({ cursor: 500 });
    fetchMock.mockResolvedValueOnce(jsonResponse({ cursor: 2 }));
    fetchMock.mockResolvedValueOnce(jsonResponse({ records: [{ chatId: 'c1', envelope: envelope('after-restart'), senderDeviceId: PEER_DEVICE }], cursor: 2 }));
    await syncFromRelay();
    expect(fetchMock.mock.calls.map((c) => String(c[0]).match(/since=(\d+)/)?.[1])).toEqual(['0', '500', '0']);
    expect(messagesOf().map((m) => m.messageId)).toEqual(['after-restart']);
    expect(relayStore.getState().syncCursor).toBe('2');
  });

  it('does nothing without a session', async () => {
    await syncFromRelay();
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
