import { fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { decodeEnvelopeBody } from '../../relay/envelope';
import { useAuthStore, useChatStore, useRelayStore } from '../../stores';
import { initialChatFields } from '../../stores/chatStore';
import { renderScreen } from '../../test/renderScreen';
import { NavContext } from '../../frame/nav';
import { ToastProvider } from '../../frame/toast';
import { NewChatScreen } from './NewChatScreen';
import { walletChatId } from '../../names/walletChatId';

const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';
const DEVICE = '6f1c2b9e-3d4a-4b5c-8d6e-7f8091a2b3c4';

describe('wallet chat id', () => {
  test('known answers (computed outside this code base), symmetric and blind to case', () => {
    expect(walletChatId(ME, PEER)).toBe('60e82844-81f7-4b1d-b4a7-ff8d05231edc');
    expect(walletChatId(` ${PEER} `, ME.toUpperCase().replace('0X', '0x'))).toBe('60e82844-81f7-4b1d-b4a7-ff8d05231edc');
    expect(walletChatId('0xAbCdEf0000000000000000000000000000000001', '0x00000000000000000000000000000000000000ff')).toBe('fc271c06-811c-48fa-85bd-9cc9f6c9c50b');
  });

  test('the 13th digit is 4 and the 17th one of 8, 9, a, b', () => {
    for (let i = 0; i < 40; i += 1) {
      const digits = walletChatId(ME, `0x${i.toString(16).padStart(40, '0')}`).replace(/-/g, '');
      expect(digits[12]).toBe('4');
      expect('89ab').toContain(digits[16]);
    }
  });
});

const input = () => screen.getByRole('textbox', { name: /Wallet address or name|Chat name/ });
const submit = () => fireEvent.keyDown(input(), { key: 'Enter' });

function signedIn(status = 'connected') {
  useAuthStore.setState({ walletAddress: ME, relayToken: 'tok', deviceId: DEVICE });
  useRelayStore.setState({ status });
}

beforeEach(() => {
  useChatStore.setState({ ...initialChatFields() });
  useAuthStore.setState({ walletAddress: null, relayToken: null, deviceId: null });
  useRelayStore.setState({ status: 'disconnected' });
});

describe('NewChatScreen: local chats', () => {
  test.each([
    ['Contact', 'Hermes', 'ai'],
    ['Local', 'Hermes', 'system'],
    ['Contact', 'hermes', 'direct'],
    ['Contact', 'Mira Okafor', 'direct'],
    ['Local', '<img src=x onerror=alert(1)>', 'system'],
  ])('%s tab, %j makes a %s chat and opens it', (tabName, name, type) => {
    const { nav } = renderScreen(<NewChatScreen />);
    if (tabName === 'Local') fireEvent.click(screen.getByRole('button', { name: 'Local' }));
    fireEvent.change(input(), { target: { value: ` ${name} ` } });
    submit();
    const [chat] = useChatStore.getState().chats;
    expect(chat).toMatchObject({ name, chatType: type, unreadCount: 0, pinned: false });
    expect(chat.id).toMatch(/^chat-\d+-[0-9a-z]{6}$/);
    expect(useChatStore.getState().currentChatId).toBe(chat.id);
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
  });

  test.each([
    ['a short address', '0x12345', 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['40 digits that are not hexadecimal', `0x${'g'.repeat(40)}`, 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['a 41-digit address', `${PEER}2`, 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['an address with a wrong checksum', '0x52908400098527886E0F7030069857D2E4169Ee7', 'Address checksum does not match: check for a typo'],
    ['a name with an en dash', 'bea–01.qiv', 'Invalid .qiv name: QIV names use 3-32 lowercase letters, numbers, or middle hyphens.'],
    ['a name with two suffixes', 'bad.qiv.qiv', 'Invalid .qiv name: QIV names must use the .qiv suffix.'],
    ['markup', '<img src=x onerror=alert(1)>', 'Enter a wallet address or a name such as name.qiv. For a chat kept on this device only, use the Local tab.'],
  ])('Contact tab, %s: a clear error, no chat, no lookup', (_why, value, text) => {
    signedIn();
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value } });
    submit();
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(useChatStore.getState().chats).toEqual([]);
    expect(fetchMock).not.toHaveBeenCalled();
    fetchMock.mockRestore();
  });

  test('New Group only fills the input; an empty input asks for a value; texts of each tab', () => {
    renderScreen(<NewChatScreen />);
    submit();
    expect(screen.getByRole('alert')).toHaveTextContent('Enter a value.');
    expect(screen.getByText('Connect your wallet in settings to create contact chats and claim .qiv names.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /New Group/ }));
    expect(input()).toHaveValue('New Group');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(useChatStore.getState().chats).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Link Chat' }));
    expect(useChatStore.getState().chats[0]).toMatchObject({ name: 'New Group', chatType: 'direct' });
  });

  test('tabs: Local shows its note and hides agents and quick actions; Group does nothing', () => {
    signedIn('reconnecting');
    renderScreen(<NewChatScreen />);
    expect(screen.getByText('Go online to establish the secure chat handshake.')).toBeInTheDocument();
    expect(screen.getByText('Hermes')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Group' }));
    expect(screen.getByPlaceholderText('Wallet address, name.qiv, or VESK-PAIR:…')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Local' }));
    expect(screen.getByPlaceholderText('Chat name…')).toBeInTheDocument();
    expect(screen.getByText('Local chats are stored only on this device.')).toBeInTheDocument();
    expect(screen.queryByText('Hermes')).toBeNull();
    expect(screen.queryByText('QUICK ACTIONS')).toBeNull();
  });

  test('a prefill switches to Contact and fills the input once', () => {
    const { rerender, nav } = renderScreen(<NewChatScreen prefillInput="  peer-01.qiv " />);
    expect(input()).toHaveValue('peer-01.qiv');
    fireEvent.change(input(), { target: { value: 'changed' } });
    const again = (prefill: string) => rerender(<ToastProvider><NavContext.Provider value={nav}><NewChatScreen prefillInput={prefill} /></NavContext.Provider></ToastProvider>);
    again('peer-01.qiv');
    expect(input()).toHaveValue('changed');
    again('0x2222222222222222222222222222222222222222');
    expect(input()).toHaveValue('0x2222222222222222222222222222222222222222');
  });
});

describe('NewChatScreen: wallet chats', () => {
  test('reconnecting: the relay-first error and nothing sent', async () => {
    signedIn('reconnecting');
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value: PEER } });
    submit();
    expect(await screen.findByRole('alert')).toHaveTextContent('Connect wallet relay first, then retry wallet chat linking.');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  test('the request body in order with the default intro; the chat added only after the relay accepted', async () => {
    signedIn();
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockResolvedValue(Response.json({ ok: true }));
    const { nav } = renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value: ` ${PEER.toUpperCase().replace('0X', '0x')} ` } });
    expect(screen.getByRole('status')).toHaveTextContent('Wallet 0x222222...222222');
    const intro = screen.getByPlaceholderText('Add a short intro message: it opens the chat in their list.');
    fireEvent.change(intro, { target: { value: '    ' } });
    expect(screen.getByText('0/500')).toBeInTheDocument();
    fireEvent.keyDown(intro, { key: 'Enter' });
    await waitFor(() => expect(useChatStore.getState().chats).toHaveLength(1));
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toMatch(/\/api\/chats\/request-wallet$/);
    const body = JSON.parse(String(init.body));
    expect(Object.keys(body)).toEqual(['token', 'senderDeviceId', 'peerWalletAddress', 'chatId', 'kexPublicKey', 'introEnvelope']);
    expect(body).toMatchObject({ token: 'tok', senderDeviceId: DEVICE, peerWalletAddress: PEER, chatId: walletChatId(ME, PEER) });
    expect(atob(body.kexPublicKey)).toHaveLength(32);
    expect(Object.keys(body.introEnvelope)).toEqual(['messageId', 'senderId', 'chatId', 'ciphertext', 'nonce', 'signature', 'timestamp']);
    expect(body.introEnvelope.senderId).toBe(ME);
    expect(decodeEnvelopeBody(body.introEnvelope.ciphertext)?.content).toBe('Requesting a secure VESK chat.');
    expect(useChatStore.getState().chats[0]).toMatchObject({ id: body.chatId, name: 'Wallet 0x2222...2222', chatType: 'direct', peerWalletAddress: PEER });
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
    // The sender's thread shows the intro at once, as sent.
    expect(useChatStore.getState().messages[body.chatId]).toEqual([
      expect.objectContaining({ messageId: body.introEnvelope.messageId, senderId: ME, plaintext: 'Requesting a secure VESK chat.', status: 'sent' }),
    ]);
  });

  test('linking a wallet chat that exists opens it as it is and sends no second request', async () => {
    signedIn();
    const id = walletChatId(ME, PEER);
    const existing = { id, name: 'bea.qiv', chatType: 'direct', pinned: true, muted: true, unreadCount: 4, lastTimestamp: 9, peerWalletAddress: PEER };
    useChatStore.getState().setChats([existing]);
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    const { nav } = renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value: PEER.toUpperCase().replace('0X', '0x') } });
    submit();
    await waitFor(() => expect(nav.navigateChat).toHaveBeenCalledWith('thread'));
    expect(useChatStore.getState().chats).toEqual([existing]);
    expect(useChatStore.getState().currentChatId).toBe(id);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  test('a refusal is shown as it comes and adds no chat', async () => {
    signedIn();
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('chatId is not the chat of these two wallets', { status: 400 }));
    renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value: PEER } });
    submit();
    expect(await screen.findByRole('alert')).toHaveTextContent('chatId is not the chat of these two wallets');
    expect(useChatStore.getState().chats).toEqual([]);
  });

  test('a name: resolved first; an unminted name and a record with a bad address send no request', async () => {
    signedIn();
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    fetchMock.mockResolvedValueOnce(new Response('QIV_NAME_NOT_FOUND: ghost.qiv', { status: 404 }));
    renderScreen(<NewChatScreen />);
    fireEvent.change(input(), { target: { value: 'ghost.qiv' } });
    submit();
    expect(await screen.findByRole('alert')).toHaveTextContent('No wallet holds the name ghost.qiv. Check the spelling, or ask the person for their wallet address.');
    fetchMock.mockResolvedValueOnce(Response.json({ record: { name: 'odd.qiv', walletAddress: '0x12', ownerWallet: PEER }, source: 'relay' }));
    submit();
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('Invalid wallet address.'));
    expect(fetchMock.mock.calls.map(([u]) => String(u)).filter((u) => u.includes('request-wallet'))).toEqual([]);
    expect(useChatStore.getState().chats).toEqual([]);
  });

  test('Escape returns to the list', () => {
    const { nav } = renderScreen(<NewChatScreen />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(nav.navigateChat).toHaveBeenCalledWith('list');
  });
});
