import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, test } from 'vitest';
import { initialChatFields } from '../../stores/chatStore';
import { useChatStore, useRelayStore, type ChatRecord } from '../../stores';
import { renderScreen } from '../../test/renderScreen';
import { ChatListScreen } from './ChatListScreen';
import { filterChats, listSections } from './chatListModel';

const chat = (id: string, over: Partial<ChatRecord> = {}): ChatRecord => ({ id, name: id, chatType: 'direct', pinned: false, unreadCount: 0, ...over });

const CHATS = [
  chat('Team', { chatType: 'group', unreadCount: 2 }),
  chat('Ada'),
  chat('Helper', { chatType: 'ai' }),
  chat('Ops', { chatType: 'group', pinned: true }),
];

describe('chat list model', () => {
  test.each([
    ['group', ['Team', 'Ops']],
    ['  ASSIST ', ['Helper']],
    ['direct', ['Ada']],
    ['da', ['Ada']],
    ['', ['Team', 'Ada', 'Helper', 'Ops']],
  ])('query %j keeps %j in store order', (query, names) => {
    expect(filterChats(CHATS, query).map((c) => c.name)).toEqual(names);
  });

  test.each([
    ['only unread chats: no divider', [chat('a', { unreadCount: 1 }), chat('b', { unreadCount: 3 })], -1],
    ['none unread: no divider', [chat('a'), chat('b')], -1],
    ['both: before the first unread one', [chat('a'), chat('b', { unreadCount: 1 }), chat('c'), chat('d', { unreadCount: 2 })], 1],
  ])('%s', (_why, chats, at) => {
    expect(listSections(chats).unreadDividerAt).toBe(at);
  });
});

async function openList() {
  const view = renderScreen(<ChatListScreen />);
  await waitFor(() => expect(document.querySelector('[aria-busy="true"]')).toBeNull());
  return view;
}

describe('ChatListScreen', () => {
  beforeEach(() => {
    useChatStore.setState({ ...initialChatFields(), chats: CHATS });
    useRelayStore.setState({ status: 'reconnecting' });
  });

  test('skeletons, then pinned and the rest with one UNREAD divider; the status line', async () => {
    renderScreen(<ChatListScreen />);
    expect(document.querySelectorAll('.vesk-shimmer').length).toBe(12);
    expect(await screen.findByText('PINNED')).toBeInTheDocument();
    expect(screen.getAllByText('UNREAD')).toHaveLength(1);
    expect(screen.getByText('Chats (4)')).toBeInTheDocument();
    expect(screen.getByText('reconnecting')).toBeInTheDocument();
    expect([...document.querySelectorAll('[data-chat-id]')].map((e) => e.getAttribute('data-chat-id'))).toEqual(['Ops', 'Team', 'Ada', 'Helper']);
    expect(screen.getByRole('button', { name: /^Team, 2 unread/ })).toHaveTextContent('Group chat');
  });

  test('a card opens its thread; the menu pins, mutes and deletes', async () => {
    const { nav } = await openList();
    fireEvent.click(screen.getByText('Ada'));
    expect(useChatStore.getState().currentChatId).toBe('Ada');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');

    fireEvent.contextMenu(screen.getByText('Ada'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Mute' }));
    const card = document.querySelector<HTMLElement>('[data-chat-id="Ada"]')!;
    expect(card).toHaveStyle({ opacity: '0.55' });
    expect(within(card).getByRole('img', { name: 'Muted' })).toBeInTheDocument();
    fireEvent.contextMenu(screen.getByText('Ada'));
    expect(screen.getByRole('menuitem', { name: 'Unmute' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Pin' }));
    expect(useChatStore.getState().chats.find((c) => c.id === 'Ada')!.pinned).toBe(true);
    fireEvent.contextMenu(screen.getByText('Helper'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete' }));
    expect(screen.queryByText('Helper')).toBeNull();
  });

  test('subtitles: typing, a long draft, the kind', async () => {
    useChatStore.setState({ typingByChatId: { Team: ['bot'] }, drafts: { Ada: 'x'.repeat(45) } });
    await openList();
    expect(screen.getByRole('button', { name: /^Team/ })).toHaveTextContent('typing...');
    expect(screen.getByRole('button', { name: /^Ada/ })).toHaveTextContent(`Draft: ${'x'.repeat(40)}...`);
    expect(screen.getByRole('button', { name: /^Helper/ })).toHaveTextContent('AI assistant');
  });

  test('no match, the empty store, and the name hint', async () => {
    const { nav } = await openList();
    const search = screen.getByPlaceholderText('Search or start chat...');
    fireEvent.change(search, { target: { value: 'zzz' } });
    expect(screen.getByText('No results for “zzz”')).toBeInTheDocument();
    fireEvent.change(search, { target: { value: 'peer.eth' } });
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.change(search, { target: { value: 'ab.qiv' } });
    expect(screen.getByRole('status')).toHaveTextContent('Invalid .qiv name.');
    expect(screen.getByRole('button', { name: 'Open New Chat' })).toBeDisabled();
    fireEvent.change(search, { target: { value: ' peer-01.qiv ' } });
    expect(screen.getByRole('status')).toHaveTextContent('Resolving .qiv...');
    fireEvent.click(screen.getByRole('button', { name: 'Open New Chat' }));
    expect(nav.navigateChat).toHaveBeenCalledWith('new', { newChatInput: 'peer-01.qiv' });

    useChatStore.setState({ chats: [] });
    fireEvent.change(search, { target: { value: '' } });
    expect(await screen.findByText('Start a conversation')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'New Chat' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '+ New Chat' }));
    expect(nav.navigateChat).toHaveBeenLastCalledWith('new');
  });
});
