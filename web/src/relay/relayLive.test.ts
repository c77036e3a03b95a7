// The relay session against the real test relay on 127.0.0.1.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { authStore, chatStore, relayStore } from '../stores';
import { createLocalWallet } from '../wallet/localWallet';
import { encodePlaintextEnvelope } from './envelope';
import { sendReadReceipts } from './receipts';
import { connectRelay, disconnectRelay } from './relayConnection';
import { sendRelayMessage } from './sendQueue';
import { isUuid, toHttpBase } from './relayUrl';
import { startPeer, startTestRelay, type TestRelay } from './testing/liveRelay';
import { authenticateWallet, registerDevice } from './walletLogin';

const CHAT = 'chat-live';
let relay: TestRelay;

// Generous limits: the relay is a child process, slow to start on a busy machine.
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });
beforeAll(async () => {
  relay = await startTestRelay();
});
afterAll(async () => {
  disconnectRelay();
  await relay?.stop();
});

const statusOf = (id: string) => chatStore.getState().messages[CHAT]?.find((m) => m.messageId === id)?.status;

describe('a relay session against the test relay', () => {
  it('logs in, exchanges messages with receipts, reconnects and syncs what it missed', { timeout: 60_000 }, async () => {
    const me = createLocalWallet();
    const base = toHttpBase(`${relay.wsUrl}/`);
    const session = await authenticateWallet(base, me.privateKeyHex);
    expect(session).toMatchObject({ walletAddress: me.address, method: 'created', expiresInMs: 86_400_000 });
    const { deviceId } = await registerDevice(base, { token: session.token, deviceName: 'vesk-desktop' });
    expect(isUuid(deviceId)).toBe(true);
    authStore.setState({ walletAddress: me.address, deviceId, relayToken: session.token });
    chatStore.getState().setChats([{ id: CHAT, name: 'Live', chatType: 'direct', pinned: false }]);

    const peer = await startPeer(relay);
    peer.send({ type: 'subscribe', chatId: CHAT });
    connectRelay(relay.wsUrl, session.token, deviceId);
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');
    await expect.poll(async () => (await relay.control('stats')).sockets.some((s: any) => s.subs.includes(CHAT)), { timeout: 10_000 }).toBe(true);

    // Peer -> me: stored as received, one delivered receipt back.
    const envelopeFrom = (id: string, content: string) =>
      encodePlaintextEnvelope({ messageId: id, senderId: peer.address, chatId: CHAT, content, timestamp: Date.now() });
    peer.send({ type: 'relay', chatId: CHAT, envelope: envelopeFrom('p1', 'hello from peer') });
    await expect.poll(() => statusOf('p1'), { timeout: 10_000 }).toBe('received');
    await expect.poll(() => peer.of('receipt'), { timeout: 10_000 }).toEqual([{ type: 'receipt', chatId: CHAT, messageId: 'p1', status: 'delivered' }]);

    // Me -> peer: the peer sees my device; its receipts raise my message to read.
    chatStore.getState().addMessage({
      messageId: 'm1', chatId: CHAT, senderId: me.address.toLowerCase(), plaintext: 'hi peer', timestamp: Date.now(), status: 'pending', replyTo: null,
    });
    const { wireSent } = sendRelayMessage({ messageId: 'm1', senderId: me.address.toLowerCase(), chatId: CHAT, text: 'hi peer', timestamp: Date.now() });
    expect(wireSent).toBe(true);
    chatStore.getState().updateMessageStatus(CHAT, 'm1', 'sent');
    await expect.poll(() => peer.of('relay').map((f) => [f.envelope.messageId, f.senderDeviceId]), { timeout: 10_000 }).toEqual([['m1', deviceId]]);
    peer.send({ type: 'receipt', chatId: CHAT, messageId: 'm1', status: 'delivered' });
    await expect.poll(() => statusOf('m1'), { timeout: 10_000 }).toBe('delivered');
    peer.send({ type: 'receipt', chatId: CHAT, messageId: 'm1', status: 'read' });
    await expect.poll(() => statusOf('m1'), { timeout: 10_000 }).toBe('read');
    sendReadReceipts(CHAT);
    await expect.poll(() => peer.of('receipt').map((f) => f.status), { timeout: 10_000 }).toEqual(['delivered', 'read']);

    // The relay drops my socket and refuses the first reconnect; what the peer sends meanwhile
    // arrives by the sync on the next open, and earns its delivered receipt as a live one does.
    await relay.control('fail', { route: '/ws', status: 503, count: 1 });
    await relay.control('close-sockets', { deviceId });
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('reconnecting');
    peer.send({ type: 'relay', chatId: CHAT, envelope: envelopeFrom('p2', 'while you were away') });
    await expect.poll(() => relayStore.getState().status, { timeout: 20_000 }).toBe('connected');
    await expect.poll(() => statusOf('p2'), { timeout: 10_000 }).toBe('received');
    expect(chatStore.getState().messages[CHAT].find((m) => m.messageId === 'p2')?.plaintext).toBe('while you were away');
    await expect.poll(() => peer.of('receipt').filter((f) => f.messageId === 'p2'), { timeout: 10_000 }).toEqual([
      { type: 'receipt', chatId: CHAT, messageId: 'p2', status: 'delivered' },
    ]);
    expect(Number(relayStore.getState().syncCursor)).toBeGreaterThan(0);
    peer.close();
  });

  it('reports the relay\'s refusal text after its prefix', async () => {
    const base = relay.httpUrl;
    await relay.control('fail', { route: '/api/wallet/verify', status: 401, body: 'signature rejected', count: 1 });
    await expect(authenticateWallet(base, createLocalWallet().privateKeyHex)).rejects.toThrow(
      'Wallet verify failed: signature rejected',
    );
    await expect(registerDevice(base, { token: 'nope', deviceName: 'x' })).rejects.toThrow(
      'Device register failed: invalid or expired token',
    );
  });
});
