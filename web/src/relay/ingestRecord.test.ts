import { describe, expect, it } from 'vitest';
import { authStore, chatStore } from '../stores';
import { encodePlaintextEnvelope, SECRETBOX_MARKER } from './envelope';
import { ingestRelayRecord, normalizeSenderId } from './ingestRecord';
import { syncFromRelay } from './relaySync';
import { walletChatId } from '../names/walletChatId';
import { connectOpen, DEVICE, envelope, jsonResponse, message, messagesOf, PEER, PEER_DEVICE, statusOf, useRelaySession, WALLET } from './testing/relaySession';

const session = useRelaySession();

describe('ingestRelayRecord', () => {
  it.each([
    // name, stored status (or none), sender device, envelope sender, final status, receipts sent
    ['own pending becomes sent', 'pending', DEVICE, WALLET.toLowerCase(), 'sent', 0],
    ['own delivered stays', 'delivered', DEVICE, WALLET.toLowerCase(), 'delivered', 0],
    ['own read stays', 'read', null, WALLET.toUpperCase(), 'read', 0],
    ['own new record is stored as sent', null, DEVICE, WALLET.toLowerCase(), 'sent', 0],
    ["another sender's new record gets one delivered receipt", null, PEER_DEVICE, PEER, 'received', 1],
    ['a duplicate gets none and adds nothing', 'received', PEER_DEVICE, PEER, 'received', 0],
  ])('%s', async (_name, stored, senderDevice, senderId, finalStatus, receipts) => {
    const ws = await connectOpen();
    if (stored) chatStore.getState().addMessage(message('m1', stored, senderId));
    ingestRelayRecord('c1', envelope('m1', senderId), senderDevice);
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
    session.fetch().mockResolvedValueOnce(jsonResponse({ records: [{ chatId: walletChat, envelope: intro, senderDeviceId: PEER_DEVICE }], cursor: 3 }));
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
    session.fetch().mockResolvedValueOnce(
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
    ingestRelayRecord(walletChat, envelope('k', PEER, 'live', walletChat), PEER_DEVICE);
    session.fetch().mockResolvedValueOnce(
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
