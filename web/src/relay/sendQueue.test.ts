import { describe, expect, it, vi } from 'vitest';
import { authStore, chatStore, relayStore } from '../stores';
import type { MessageEnvelope } from './envelope';
import { connectRelay, disconnectRelay } from './relayConnection';
import { MAX_SEND_ATTEMPTS, oversizeRefusal, restorePendingQueue, sendRelayMessage } from './sendQueue';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { connectOpen, DEVICE, jsonResponse, message, PEER, statusOf, useRelaySession, WALLET } from './testing/relaySession';

const session = useRelaySession();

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
    session.fetch().mockImplementation(async () => {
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


});
