import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { initialChatFields } from '../../stores/chatStore';
import { useAuthStore, useChatStore, useRelayStore, useSettingsStore, type ChatRecord, type MessageRecord } from '../../stores';
import { renderScreen } from '../../test/renderScreen';
import { ChatInfoScreen } from './ChatInfoScreen';
import { peerWalletOf } from './peerWallet';

const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';
const STRANGER = '0x3333333333333333333333333333333333333333';
const msg = (senderId: string): Pick<MessageRecord, 'senderId'> => ({ senderId });

describe('peer wallet', () => {
  test.each<[string, Partial<ChatRecord>, string[], string | null]>([
    ['the peer address, trimmed and lower-cased', { peerWalletAddress: ` ${PEER.toUpperCase().replace('0X', '0x')} ` }, [], PEER],
    ['a direct chat with a malformed peer: the first foreign wallet sender', { peerWalletAddress: '0x12' }, ['me', ` ${ME.toUpperCase().replace('0X', '0x')}`, ` ${PEER} `], PEER],
    ['a name alone is nobody\'s wallet', { name: 'General', peerWalletAddress: null }, [], null],
    ['a group: its members are not one peer', { chatType: 'group' }, [PEER], null],
    ['an AI chat', { chatType: 'ai', name: 'Qwen' }, [PEER], null],
    ['a local note', { chatType: 'system', name: 'scratch' }, [PEER], null],
    ['nothing', {}, ['me', ME], null],
  ])('%s', (_why, over, senders, expected) => {
    expect(peerWalletOf({ chatType: 'direct', ...over }, senders.map(msg), ME)).toBe(expected);
  });
});

describe('ChatInfoScreen', () => {
  beforeEach(() => {
    useChatStore.setState({ ...initialChatFields() });
    useAuthStore.setState({ walletAddress: ME });
    useRelayStore.setState({ status: 'connected' });
  });

  test('no chat selected', () => {
    const { nav } = renderScreen(<ChatInfoScreen />);
    expect(screen.getByText('No chat selected')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Back to chats' }));
    expect(nav.navigateChat).toHaveBeenCalledWith('list');
  });

  afterEach(() => vi.unstubAllGlobals());
  const nameResolvesTo = (wallet: string) => {
    const answered = { done: false };
    const fetchMock = vi.fn(async () => {
      const res = new Response(JSON.stringify({ record: { name: 'peer-01.qiv', walletAddress: wallet }, source: 'relay' }), { status: 200 });
      const json = res.json.bind(res);
      res.json = () => json().finally(() => (answered.done = true));
      return res;
    });
    vi.stubGlobal('fetch', fetchMock);
    return answered;
  };

  test('a direct chat: identity, Pay to the .qiv name once it resolved to the peer, mute, counts, clear and block', async () => {
    nameResolvesTo(PEER);
    useChatStore.setState({
      chats: [{ id: 'c1', name: 'peer-01.qiv', chatType: 'direct', pinned: false }],
      currentChatId: 'c1',
      messages: { c1: [{ messageId: 'm1', chatId: 'c1', senderId: PEER, plaintext: 'hi', timestamp: 1, status: 'received' }] },
    });
    const { nav } = renderScreen(<ChatInfoScreen />);
    for (const text of ['DIRECT MESSAGE', 'Online', 'RELAY', 'Messages: 1', 'Status: connected']) {
      expect(screen.getByText(text)).toBeInTheDocument();
    }
    await waitFor(() => {
      fireEvent.click(screen.getByRole('button', { name: 'Pay' }));
      expect(nav.navigateSettings).toHaveBeenLastCalledWith('wallet', { sendRecipient: 'peer-01.qiv' });
    });
    fireEvent.click(screen.getByRole('switch'));
    expect(useChatStore.getState().chats[0].muted).toBe(true);
    expect(screen.getByRole('button', { name: 'Unmute' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'files' }));
    expect(screen.getByText('backup.zip')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Clear Chat History' }));
    expect(screen.getByText('Messages: 0')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Block Contact' }));
    expect(useChatStore.getState().chats).toEqual([]);
    expect(nav.navigateChat).toHaveBeenLastCalledWith('list');
  });

  test('a chat named like a stranger\'s name: Pay offers the peer\'s own wallet, never the name', async () => {
    const answered = nameResolvesTo(STRANGER);
    useChatStore.setState({ chats: [{ id: 'c1', name: 'peer-01.qiv', chatType: 'direct', pinned: false, peerWalletAddress: PEER }], currentChatId: 'c1' });
    const { nav } = renderScreen(<ChatInfoScreen />);
    await waitFor(() => expect(answered.done).toBe(true));
    await act(async () => {}); // the answer reaches the screen
    fireEvent.click(screen.getByRole('button', { name: 'Pay' }));
    expect(nav.navigateSettings).toHaveBeenCalledWith('wallet', { sendRecipient: PEER });
  });

  test('an AI chat: its tags, no Pay, and neither the relay\'s presence nor call buttons', () => {
    useRelayStore.setState({ status: 'disconnected' });
    useChatStore.setState({ chats: [{ id: 'a', name: 'Helper bot', chatType: 'ai', pinned: false }], currentChatId: 'a' });
    renderScreen(<ChatInfoScreen />);
    for (const text of ['AI AGENT', 'LOCAL AI', 'OFFLINE']) expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByText('Offline')).toBeNull();
    for (const name of ['Pay', 'Call', 'Video']) expect(screen.queryByRole('button', { name })).toBeNull();
  });

  const privacyLines = () => [...document.querySelectorAll('.vesk-info__protection li')].map((li) => [li.getAttribute('data-protects'), li.textContent]);

  test.each<[string, ChatRecord['chatType'], string | null, Array<[string, RegExp]>]>([
    ['a direct chat over a remote relay', 'direct', 'wss://relay.example/', [['false', /^Not end-to-end encrypted: the relay can read/], ['true', /encrypted \(TLS\)/], ['false', /web storage, which is not encrypted/], ['true', /PIN locks the app/]]],
    ['a group through a relay on this machine', 'group', 'ws://127.0.0.1:8787', [['false', /^Not end-to-end encrypted/], ['false', /without TLS/], ['false', /not encrypted/], ['true', /PIN/]]],
    ['a direct chat over plain ws to another host', 'direct', 'ws://relay.example:8787', [['false', /^Not end-to-end encrypted/], ['false', /^The connection to the relay is not encrypted/], ['false', /web storage/], ['true', /PIN/]]],
    ['a local note', 'system', null, [['true', /never leave this device/], ['false', /not encrypted/], ['true', /PIN/]]],
    ['an AI chat', 'ai', null, [['true', /never to the relay/], ['false', /not encrypted/], ['true', /PIN/]]],
  ])('privacy of %s: what protects the messages and what does not, and no key or fingerprint', (_why, chatType, relayUrl, expected) => {
    useSettingsStore.setState({ relayServerUrl: relayUrl });
    useChatStore.setState({ chats: [{ id: 'c', name: 'x', chatType, pinned: false }], currentChatId: 'c' });
    renderScreen(<ChatInfoScreen />);
    const lines = privacyLines();
    expect(lines).toHaveLength(expected.length);
    expected.forEach(([protects, text], i) => {
      expect(lines[i][0]).toBe(protects);
      expect(lines[i][1]).toMatch(text);
    });
    expect(document.body.textContent).not.toMatch(/E2EE|E2E Encrypted|verified|fingerprint|session key|([0-9A-F]{2} ){7}[0-9A-F]{2}/i);
  });
});
