import { describe, expect, it } from 'vitest';
import { chatStore } from '../stores';
import { statusRank } from './deliveryStatus';
import { sendReadReceipts } from './receipts';
import { disconnectRelay } from './relayConnection';
import { syncFromRelay } from './relaySync';
import { connectOpen, DEVICE, envelope, jsonResponse, message, PEER_DEVICE, statusOf, useRelaySession, WALLET } from './testing/relaySession';

const session = useRelaySession();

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
    session.fetch().mockResolvedValueOnce(jsonResponse({ receipts: [{ chatId: 'c1', messageId: 'm1', status: receipt }], cursor: 2 }));
    await syncFromRelay();
    expect(statusOf('m1')).toBe(expected);
  });

  it('a receipt for a message not in the store changes nothing', async () => {
    const ws = await connectOpen();
    const before = chatStore.getState().messages;
    ws.receive({ type: 'receipt', chatId: 'c1', messageId: 'ghost', status: 'read' });
    expect(chatStore.getState().messages).toEqual(before);
  });

  it('messages that arrive by the sync earn one delivered receipt each, sent at the next open when the socket closed meanwhile', async () => {
    const ws = await connectOpen();
    const records = [
      { chatId: 'c1', envelope: envelope('a'), senderDeviceId: PEER_DEVICE },
      { chatId: 'c1', envelope: envelope('b'), senderDeviceId: PEER_DEVICE },
      { chatId: 'c1', envelope: envelope('own', WALLET), senderDeviceId: DEVICE },
    ];
    let answer: (r: Response) => void = () => {};
    session.fetch().mockImplementationOnce(() => new Promise<Response>((r) => (answer = r)));
    const closedMeanwhile = syncFromRelay();
    ws.finishClose();
    answer(jsonResponse({ records, cursor: 3 }));
    await closedMeanwhile;
    session.fetch().mockResolvedValueOnce(jsonResponse({ records, cursor: 3 }));
    await syncFromRelay(); // an overlapping sync with the same records
    expect(ws.sentOf('receipt')).toEqual([]);

    const delivered = (socket: { sentOf(type: string): Array<Record<string, unknown>> }) =>
      socket.sentOf('receipt').map((f) => [f.messageId, f.status]);
    const reopened = await connectOpen({ cursor: 3 });
    expect(delivered(reopened)).toEqual([['a', 'delivered'], ['b', 'delivered']]);
    const again = await connectOpen({ cursor: 3 });
    expect(delivered(again)).toEqual([]);

    session.fetch().mockResolvedValueOnce(jsonResponse({ records: [{ chatId: 'c1', envelope: envelope('c'), senderDeviceId: PEER_DEVICE }], cursor: 4 }));
    await syncFromRelay();
    expect(delivered(again)).toEqual([['c', 'delivered']]);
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
