import { describe, expect, it, vi } from 'vitest';
import { authStore, chatStore, relayStore } from '../stores';
import { DEFAULT_RELAY_URL } from './relayUrl';
import { connectRelay, disconnectRelay, reconnectRelay, subscribeAllChats, subscribeChat } from './relayConnection';
import { onSessionRefused } from './sessionCheck';
import { emitCallSignal } from './callSignals';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { connectOpen, DEVICE, jsonResponse, useRelaySession } from './testing/relaySession';

const session = useRelaySession();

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
    session.fetch().mockResolvedValue(jsonResponse({ cursor: 1 }));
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

  it('a reconnect refused without opening asks the relay, and a 401 asks for a new login', async () => {
    const refused = vi.fn();
    const stop = onSessionRefused(refused);
    const ws = await connectOpen();
    session.fetch().mockResolvedValue(new Response('invalid token or device', { status: 401 }));
    ws.finishClose(); // the relay went away
    expect(refused).not.toHaveBeenCalled();
    const first = FakeWebSocket.latest();
    await vi.waitFor(() => expect(FakeWebSocket.latest()).not.toBe(first), 5_000);
    FakeWebSocket.latest().finishClose(); // its reconnect closes without opening
    await vi.waitFor(() => expect(refused).toHaveBeenCalledTimes(1), 5_000);
    expect(String(session.fetch().mock.calls.at(-1)![0])).toMatch(/\/api\/sync\/.*token=tok/);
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
