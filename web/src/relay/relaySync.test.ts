import { describe, expect, it, vi } from 'vitest';
import { chatStore, relayStore } from '../stores';
import { ingestRelayRecord } from './ingestRecord';
import { syncFromRelay } from './relaySync';
import { connectOpen, DEVICE, envelope, jsonResponse, message, messagesOf, PEER, PEER_DEVICE, useRelaySession, WALLET } from './testing/relaySession';

const session = useRelaySession();

describe('syncFromRelay', () => {
  it('asks from the stored cursor and applies records, receipts and tombstones in order', async () => {
    await connectOpen({ cursor: 4 });
    expect(session.fetch().mock.calls[0][0]).toBe(`https://relay.test/api/sync/${DEVICE}?since=0&token=tok`);
    expect(relayStore.getState().syncCursor).toBe('4');
    chatStore.getState().addMessage(message('mine', 'sent'));
    chatStore.getState().addMessage(message('gone', 'received', PEER));
    session.fetch().mockResolvedValueOnce(
      jsonResponse({
        records: [{ chatId: 'c1', envelope: envelope('new'), senderDeviceId: PEER_DEVICE }],
        receipts: [{ chatId: 'c1', messageId: 'mine', status: 'delivered' }],
        tombstones: [{ chatId: 'c1', messageId: 'gone' }],
        cursor: 9,
      }),
    );
    await syncFromRelay();
    expect(session.fetch().mock.calls[1][0]).toContain('?since=4&');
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
    session.fetch().mockImplementationOnce(answer);
    await syncFromRelay();
    expect([relayStore.getState().syncCursor, relayStore.getState().lastSyncAt]).toEqual(['4', 111]);
    expect(warn.mock.calls.some((c) => c[0] === '[relay] /api/sync failed')).toBe(warns);
  });

  it('goes on from the cursor of this relay and user, and keeps what was removed here removed', async () => {
    const key = `https://relay.test\n${WALLET.toLowerCase()}`;
    chatStore.getState().setSyncCursorFor(key, '40');
    chatStore.getState().setSyncCursorFor(`https://other.test\n${WALLET.toLowerCase()}`, '99');
    await connectOpen({ cursor: 44 });
    expect(session.fetch().mock.calls[0][0]).toContain('?since=40&');
    expect(chatStore.getState().syncCursors[key]).toBe('44');

    // A message that came live is deleted here and its history cleared before the next sync.
    for (const id of ['live', 'kept', 'cleared']) ingestRelayRecord('c1', envelope(id), PEER_DEVICE);
    const now = Date.now();
    const clock = vi.spyOn(Date, 'now').mockReturnValue(now - 1_000);
    chatStore.getState().removeMessage('c1', 'live');
    chatStore.getState().setMessages('c1', messagesOf().filter((m) => m.messageId === 'kept'));
    clock.mockRestore();
    const records = ['live', 'kept', 'cleared'].map((id) => ({ chatId: 'c1', envelope: envelope(id), senderDeviceId: PEER_DEVICE }));
    session.fetch().mockResolvedValueOnce(jsonResponse({ records, cursor: 47 }));
    await syncFromRelay();
    expect(messagesOf().map((m) => m.messageId)).toEqual(['kept']);
    expect(chatStore.getState().tombstones).toEqual({});
    // Of two overlapping syncs, the one finishing last with the older answer never moves the cursor back.
    let answerSlow: (r: Response) => void = () => {};
    session.fetch().mockImplementationOnce(() => new Promise<Response>((r) => (answerSlow = r)));
    session.fetch().mockResolvedValueOnce(jsonResponse({ cursor: 52 }));
    const slow = syncFromRelay();
    await syncFromRelay();
    answerSlow(jsonResponse({ cursor: 49 }));
    await slow;
    expect(chatStore.getState().syncCursors[key]).toBe('52');
  });

  it('syncs again from the start when the relay answers a cursor below the one asked from', async () => {
    await connectOpen({ cursor: 500 });
    session.fetch().mockResolvedValueOnce(jsonResponse({ cursor: 2 }));
    session.fetch().mockResolvedValueOnce(jsonResponse({ records: [{ chatId: 'c1', envelope: envelope('after-restart'), senderDeviceId: PEER_DEVICE }], cursor: 2 }));
    await syncFromRelay();
    expect(session.fetch().mock.calls.map((c) => String(c[0]).match(/since=(\d+)/)?.[1])).toEqual(['0', '500', '0']);
    expect(messagesOf().map((m) => m.messageId)).toEqual(['after-restart']);
    expect(relayStore.getState().syncCursor).toBe('2');
  });

  // Two syncs overlap (the one on open and the periodic one) while the user removes a message
  // that both answers may still carry; whichever answers first, it stays removed.
  it.each([
    ['both began before the removal; the earlier answers first', 'before', ['first', 'second']],
    ['one began after the removal and answers first', 'after', ['second', 'first']],
  ])('a message removed while %s stays removed', async (_name, secondStarts, answerOrder) => {
    await connectOpen({ cursor: 4 });
    ingestRelayRecord('c1', envelope('gone'), PEER_DEVICE);
    let clock = 1_000;
    vi.spyOn(Date, 'now').mockImplementation(() => clock);
    const answers: Record<string, (r: Response) => void> = {};
    const pending = (name: string) => () => new Promise<Response>((r) => (answers[name] = r));
    const carrying = (cursor: number) => jsonResponse({ records: [{ chatId: 'c1', envelope: envelope('gone'), senderDeviceId: PEER_DEVICE }], cursor });
    session.fetch().mockImplementationOnce(pending('first')).mockImplementationOnce(pending('second'));

    const first = syncFromRelay();
    let second: Promise<void> | null = null;
    if (secondStarts === 'before') second = syncFromRelay();
    clock = 2_000;
    chatStore.getState().removeMessage('c1', 'gone');
    clock = 3_000;
    if (secondStarts === 'after') second = syncFromRelay();
    for (const name of answerOrder) {
      answers[name](carrying(name === 'first' ? 5 : 6));
      await (name === 'first' ? first : second);
    }
    expect(messagesOf().map((m) => m.messageId)).toEqual([]);
  });

  it('does nothing without a session', async () => {
    await syncFromRelay();
    expect(session.fetch()).not.toHaveBeenCalled();
  });
});
