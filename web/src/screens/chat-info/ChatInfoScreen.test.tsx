import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { initialChatFields } from '../../stores/chatStore';
import { useAuthStore, useChatStore, useRelayStore, type ChatRecord, type MessageRecord } from '../../stores';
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
    for (const text of ['DIRECT MESSAGE', 'Online', 'E2EE', 'RELAY', 'Messages: 1', 'Status: connected', 'E2E Encrypted', 'Session key verified']) {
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

  test('an AI chat offline: its tags, no Pay', () => {
    useRelayStore.setState({ status: 'disconnected' });
    useChatStore.setState({ chats: [{ id: 'a', name: 'Helper bot', chatType: 'ai', pinned: false }], currentChatId: 'a' });
    renderScreen(<ChatInfoScreen />);
    for (const text of ['AI AGENT', 'Offline', 'LOCAL AI', 'OFFLINE']) expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Pay' })).toBeNull();
  });
});
