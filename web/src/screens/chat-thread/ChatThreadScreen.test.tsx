import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { decodeEnvelopeBody } from '../../relay/envelope';
import { useAuthStore, useChatStore, useRelayStore, useWidgetStore, type ChatRecord, type MessageRecord } from '../../stores';
import { initialChatFields } from '../../stores/chatStore';
import { initialRelayFields } from '../../stores/relayStore';
import { renderScreen } from '../../test/renderScreen';
import { ChatThreadScreen } from './ChatThreadScreen';

const replyFromAgent = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../agents', () => ({ replyFromAgent }));

const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';
const chat = (over: Partial<ChatRecord> = {}): ChatRecord => ({ id: 'c1', name: 'Ada', chatType: 'direct', pinned: false, ...over });
const msg = (id: string, senderId: string, over: Partial<MessageRecord> = {}): MessageRecord => ({
  messageId: id,
  chatId: 'c1',
  senderId,
  plaintext: `text of ${id}`,
  timestamp: Date.now() - 60_000,
  status: 'received',
  replyTo: null,
  ...over,
});

function seed(c: ChatRecord, messages: MessageRecord[] = []) {
  useChatStore.setState({ ...initialChatFields(), chats: [c], currentChatId: c.id, messages: { [c.id]: messages } });
}

async function openThread() {
  const view = renderScreen(<ChatThreadScreen />);
  await screen.findByRole('textbox', { name: 'Message' });
  await vi.waitFor(() => expect(document.querySelector('.vesk-thread__skeleton')).toBeNull(), 5_000);
  return view;
}

const field = () => screen.getByRole('textbox', { name: 'Message' });
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const enter = (init: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(field(), { key: 'Enter', ...init });
const bubbleText = (id: string) => document.querySelector(`[data-message-id="${id}"] .vesk-msg-text`)!;
const stored = () => useChatStore.getState().messages.c1 ?? [];

beforeEach(() => {
  useAuthStore.setState({ walletAddress: ME, deviceId: null });
  useRelayStore.setState(initialRelayFields());
  useWidgetStore.setState({ enabledWidgets: [] });
  replyFromAgent.mockClear();
});

describe('ChatThreadScreen', () => {
  test('no open chat: the empty state, leading back to the list only where the list is not beside it', () => {
    useChatStore.setState({ ...initialChatFields() });
    const { nav, unmount } = renderScreen(<ChatThreadScreen />);
    expect(screen.getByText('No conversation')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Back to chats' }));
    expect(nav.navigateChat).toHaveBeenCalledWith('list');
    unmount();

    renderScreen(<ChatThreadScreen listBeside />);
    expect(screen.getByText('Pick a chat from the list to get started.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Back to chats' })).toBeNull();
  });

  test('relay down: a direct message stays pending with the clock and no · ✓✓; 2,500 characters go whole', async () => {
    seed(chat());
    await openThread();
    expect(screen.getByText('No messages yet. Say hi!')).toBeInTheDocument();
    const long = `  ${'x'.repeat(2_500)}  `;
    type(long);
    expect(screen.getByText('2504 / 2000')).toHaveStyle({ color: 'var(--vk-bad)' });
    enter();
    const [sent] = stored();
    expect(sent).toMatchObject({ senderId: ME, plaintext: 'x'.repeat(2_500), status: 'pending', replyTo: null });
    expect(field()).toHaveValue('');
    const queued = useRelayStore.getState().pendingQueue;
    expect(queued).toHaveLength(1);
    expect(decodeEnvelopeBody(queued[0].payload.ciphertext)?.content).toBe('x'.repeat(2_500));
    const row = document.querySelector(`[data-message-id="${sent.messageId}"]`)!;
    expect(row.querySelector('[data-status]')).toHaveAttribute('data-status', 'pending');
    expect(row.querySelector('.vesk-bubble__ticks')).toBeNull();
  });

  test('a message too large for the relay is refused in the composer: nothing added, the text kept', async () => {
    seed(chat());
    await openThread();
    type('x'.repeat(300_000));
    enter();
    expect(screen.getByRole('alert')).toHaveTextContent('This message is too large to send (391 KB; the relay takes at most 256 KB).');
    expect(stored()).toEqual([]);
    expect(useRelayStore.getState().pendingQueue).toEqual([]);
    expect(field()).toHaveValue('x'.repeat(300_000));
    type('x'.repeat(100_000));
    expect(screen.queryByRole('alert')).toBeNull();
    enter();
    expect(stored()).toHaveLength(1);
  });

  test('the meta line ends in · ✓✓ only for an own message the peer has', async () => {
    const statuses = ['local', 'pending', 'failed', 'sent', 'delivered', 'read'];
    seed(chat(), [...statuses.map((st) => msg(st, ME, { status: st })), msg('theirs', PEER, { status: 'read' })]);
    await openThread();
    const ticked = [...document.querySelectorAll('.vesk-bubble__ticks')].map((t) => t.closest('[data-message-id]')!.getAttribute('data-message-id'));
    expect(ticked).toEqual(['delivered', 'read']);
  });

  test('nothing is sent for blank text, Shift+Enter, or an Enter that ends an input-method composition', async () => {
    seed(chat());
    await openThread();
    type(' \n  ');
    enter();
    expect(screen.getByRole('button', { name: 'Send' })).toBeDisabled();
    type('hello');
    enter({ shiftKey: true });
    enter({ isComposing: true });
    enter({ keyCode: 229 });
    expect(stored()).toEqual([]);
    enter();
    expect(stored()).toHaveLength(1);
  });

  test('a local note is kept on this device: status "local", nothing queued', async () => {
    seed(chat({ chatType: 'system', name: 'Notes' }));
    await openThread();
    type('remember the milk');
    enter();
    expect(stored()[0].status).toBe('local');
    expect(useRelayStore.getState().pendingQueue).toEqual([]);
    expect(document.querySelector('[data-status]')).toHaveAttribute('data-status', 'local');
  });

  test('an AI chat: sent at once, answered by the agent route, with command pills and hints', async () => {
    seed(chat({ chatType: 'ai', name: 'Research bot' }));
    await openThread();
    expect(screen.getByPlaceholderText('Ask Research bot…')).toBeInTheDocument();
    expect(screen.getByText('> /plan')).toBeInTheDocument();
    fireEvent.focus(field());
    expect(screen.getByText('Type / for commands')).toBeInTheDocument();
    type('/s');
    fireEvent.click(screen.getByRole('option', { name: '/summarize' }));
    expect(field()).toHaveValue('/summarize ');
    expect(screen.getByText('Shift+Enter for new line')).toBeInTheDocument();
    type('  what now? ');
    enter();
    expect(stored()[0].status).toBe('sent');
    expect(replyFromAgent).toHaveBeenCalledWith('c1', 'Research bot', 'what now?');
    expect(useRelayStore.getState().pendingQueue).toEqual([]);
  });

  test('peer text renders as text, never as markup', async () => {
    seed(chat(), [msg('m1', PEER, { plaintext: '<img src=x onerror="window.__pwned=1"><b>bold</b>' })]);
    await openThread();
    expect(document.querySelector('.vesk-thread img, .vesk-thread b')).toBeNull();
    expect(screen.getByText('<img src=x onerror="window.__pwned=1"><b>bold</b>')).toBeInTheDocument();
  });

  test('direction controls in names and texts are shown as marks and obeyed nowhere', async () => {
    const rlo = '\u202E';
    seed(chat({ name: `Ada${rlo}gpj` }), [
      msg('m1', `peer${rlo}`, { plaintext: `invoice_${rlo}fdp.exe and \`x${rlo}y\`` }),
      msg('m2', PEER, { plaintext: `\`\`\`\nrm ${rlo}fdp.exe\n\`\`\``, replyTo: 'm1' }),
    ]);
    await openThread();
    const thread = document.querySelector('.vesk-thread')!;
    expect(thread.textContent).not.toContain(rlo);
    expect(screen.getByText('[U+202E]', { selector: '.vesk-thread__name .vk-bidi-mark' })).toBeInTheDocument();
    expect(bubbleText('m1').textContent).toBe('invoice_[U+202E]fdp.exe and x[U+202E]y');
    expect(bubbleText('m2').querySelector('pre')?.textContent).toBe('rm [U+202E]fdp.exe');
    expect(document.querySelector('.vesk-bubble__sender bdi')?.textContent).toBe('peer[U+202E]');
    expect(document.querySelector('.vesk-reply-quote')?.textContent).not.toContain(rlo);
  });

  test('reply quotes: shown for a message of the chat, gone with a relay delete; a target set elsewhere shows no banner but travels', async () => {
    seed(chat(), [msg('m1', PEER), msg('m2', ME, { replyTo: 'm1', status: 'read' }), msg('m3', ME, { replyTo: 'gone' })]);
    await openThread();
    expect(document.querySelectorAll('.vesk-reply-quote')).toHaveLength(1);
    act(() => useChatStore.getState().removeMessage('c1', 'm1'));
    expect(document.querySelectorAll('.vesk-reply-quote')).toHaveLength(0);
    expect(screen.queryByText('text of m1')).toBeNull();

    act(() => useChatStore.getState().setReplyTo('elsewhere-1'));
    expect(screen.queryByText(/Replying to/)).toBeNull();
    type('carry it');
    enter();
    expect(stored().at(-1)).toMatchObject({ replyTo: 'elsewhere-1' });
    expect(useChatStore.getState().replyToMessageId).toBeNull();
  });

  test('senders are named as the cards name them: a peer\'s address shortened, the user\'s own message "You", times on the cards\' 24-hour clock', async () => {
    const evening = new Date(2026, 3, 10, 21, 7).getTime();
    seed(chat(), [
      msg('m1', PEER, { timestamp: evening }),
      msg('m2', ME, { status: 'sent', timestamp: evening + 1_000, replyTo: 'm1' }),
      msg('m3', PEER, { timestamp: evening + 2_000, replyTo: 'm2' }),
    ]);
    await openThread();
    const row = (id: string) => document.querySelector(`[data-message-id="${id}"]`)!;
    expect(row('m1').querySelector('.vesk-bubble__sender')).toHaveTextContent(/^0x2222\.\.\.2222$/);
    expect(row('m2').querySelector('.vesk-reply-quote__sender')).toHaveTextContent(/^0x2222\.\.\.2222$/);
    expect(row('m3').querySelector('.vesk-reply-quote__sender')).toHaveTextContent(/^You$/);
    expect(row('m1').querySelector('.vesk-bubble__meta')).toHaveTextContent('21:07');
    expect(document.body.textContent).not.toContain(PEER);
    fireEvent.contextMenu(bubbleText('m2'));
    fireEvent.click(screen.getByRole('menuitem', { name: /Reply$/ }));
    expect(document.querySelector('.vesk-reply-banner__title')).toHaveTextContent(/^Replying to your message$/);
  });

  test('the message menu: reply banner, one reaction per emoji, delete only for own messages', async () => {
    seed(chat(), [msg('m1', PEER), msg('m2', ME, { status: 'sent' })]);
    await openThread();
    fireEvent.contextMenu(bubbleText('m1'));
    expect(screen.queryByRole('menuitem', { name: /Delete$/ })).toBeNull();
    fireEvent.click(screen.getByRole('menuitem', { name: /Reply$/ }));
    expect(document.querySelector('.vesk-reply-banner__title')).toHaveTextContent('Replying to 0x2222...2222');
    for (let i = 0; i < 2; i += 1) {
      fireEvent.contextMenu(bubbleText('m1'));
      fireEvent.click(screen.getByRole('menuitem', { name: /React 👍$/ }));
    }
    expect(document.querySelector('.vesk-reaction')).toHaveTextContent('👍 1');
    expect(document.querySelector('.vesk-reaction')).toHaveAttribute('data-own', 'true');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByText(/Replying to/)).toBeNull();
    fireEvent.contextMenu(bubbleText('m2'));
    fireEvent.click(screen.getByRole('menuitem', { name: /Delete$/ }));
    expect(stored().map((m) => m.messageId)).toEqual(['m1']);
  });

  test('without a wallet or a device the user writes as "me"; a group named General offers no Send money, a wallet peer does', async () => {
    useAuthStore.setState({ walletAddress: null, deviceId: null });
    seed(chat({ name: 'General', chatType: 'group' }), [msg('m1', 'me', { status: 'sent' }), msg('m2', PEER)]);
    const { unmount } = await openThread();
    expect(document.querySelector('[data-message-id="m1"] .vesk-bubble--outgoing')).not.toBeNull();
    expect(screen.queryByRole('button', { name: 'Send money' })).toBeNull();
    unmount();
    seed(chat({ name: 'Bea', peerWalletAddress: PEER }));
    const { nav } = await openThread();
    fireEvent.click(screen.getByRole('button', { name: 'Send money' }));
    expect(nav.navigateSettings).toHaveBeenCalledWith('wallet', { sendRecipient: PEER });
  });

  test('the pinned widget strip: empty line, or up to four widgets with collapse', async () => {
    seed(chat());
    const { nav, unmount } = await openThread();
    fireEvent.click(screen.getByRole('button', { name: 'add from Hub' }));
    expect(nav.navigateHub).toHaveBeenCalledWith('store');
    unmount();
    useWidgetStore.setState({ enabledWidgets: ['a', 'b', 'c', 'd', 'e'] });
    await openThread();
    expect(screen.getByText('PINNED WIDGETS · 4')).toBeInTheDocument();
    expect(document.querySelectorAll('[data-widget-zone="strip"]')).toHaveLength(4);
    fireEvent.click(screen.getByRole('button', { name: 'Collapse widgets' }));
    expect(document.querySelectorAll('[data-widget-zone="strip"]')).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Expand widgets' })).toHaveTextContent('▸');
  });

  test('a chat is read only while its thread is on screen: once left, it counts unread again', async () => {
    seed(chat({ unreadCount: 3 }));
    const { unmount } = await openThread();
    const unread = () => useChatStore.getState().chats[0].unreadCount;
    expect(unread()).toBe(0);
    act(() => useChatStore.getState().addMessage(msg('m1', PEER)));
    expect(unread()).toBe(0);
    unmount();
    useChatStore.getState().addMessage(msg('m2', PEER));
    expect(unread()).toBe(1);
    expect(useChatStore.getState()).toMatchObject({ currentChatId: 'c1', viewedChatId: null });
  });
});
