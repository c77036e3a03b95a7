import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, test } from 'vitest';
import { initialChatFields } from '../../stores/chatStore';
import { useChatStore, useRelayStore, type ChatRecord } from '../../stores';
import { renderScreen } from '../../test/renderScreen';
import { ChatListScreen } from './ChatListScreen';
import { splitShortened } from './ChatCard';
import { cardAfterKey, filterChats, listRows, listSections, rowAt, rowAtOffset, rowTop, type ListRows } from './chatListModel';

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

describe('card names shortened in their middle', () => {
  // The card cuts the head alone, so a narrow card shows one ellipsis and the address's end.
  test.each<[string, [string, string] | null]>([
    ['Wallet 0x7464...79ae', ['Wallet 0x7464...', '79ae']],
    ['Wallet 0x7464…79ae', ['Wallet 0x7464…', '79ae']],
    ['Ada', null],
    ['Notes...', null],
    ['Trip... to Rome', null],
  ])('%j', (name, parts) => {
    expect(splitShortened(name)).toEqual(parts);
  });
});

describe('list rows and keyboard moves', () => {
  // Pinned a, b, c; others d, e (read), f, g (unread): the divider starts a new row after d, e.
  const chats = [
    chat('a', { pinned: true }),
    chat('b', { pinned: true }),
    chat('c', { pinned: true }),
    chat('d'),
    chat('e'),
    chat('f', { unreadCount: 1 }),
    chat('g', { unreadCount: 4 }),
  ];
  const rows = listRows(listSections(chats));
  const all = (r: ListRows) => Array.from({ length: r.length }, (_, i) => rowAt(r, i));

  test('headings and card pairs, with each row’s first position', () => {
    expect(all(rows).map((r) => (r.kind === 'heading' ? r.label : `${r.first}:${r.chats.map((c) => c.id).join('')}`))).toEqual([
      'PINNED',
      '0:ab',
      '2:c',
      '3:de',
      'UNREAD',
      '5:fg',
    ]);
    expect(rows.cards).toBe(7);
    const unreadAtOdd = listRows(listSections([chat('x'), chat('y', { unreadCount: 1 }), chat('z')]));
    expect(all(unreadAtOdd).map((r) => (r.kind === 'heading' ? r.label : r.chats.map((c) => c.id).join('')))).toEqual(['x', 'UNREAD', 'yz']);
    const filtered = listRows(listSections(chats, ' F'));
    expect(all(filtered).map((r) => (r.kind === 'heading' ? r.label : r.chats.map((c) => c.id).join('')))).toEqual(['f']);
    expect(listRows(listSections([])).length).toBe(0);
  });

  test('row offsets by kind, and the row at an offset', () => {
    const heights = { heading: 10, cards: 20 };
    const tops = Array.from({ length: rows.length + 1 }, (_, i) => rowTop(rows, i, heights, 1));
    expect(tops).toEqual([0, 11, 32, 53, 74, 85, 106]);
    expect([-50, 0, 10, 11, 31, 32, 84, 85, 105, 106, 500].map((y) => rowAtOffset(rows, y, heights, 1))).toEqual([0, 0, 0, 1, 1, 2, 4, 5, 5, 5, 5]);
  });

  test.each([
    ['a', 'ArrowRight', 'b'],
    ['b', 'ArrowRight', 'c'],
    ['c', 'ArrowLeft', 'b'],
    ['a', 'ArrowLeft', null],
    ['b', 'ArrowDown', 'c'],
    ['c', 'ArrowDown', 'd'],
    ['e', 'ArrowDown', 'g'],
    ['g', 'ArrowDown', null],
    ['f', 'ArrowUp', 'd'],
    ['d', 'ArrowUp', 'c'],
    ['e', 'Home', 'a'],
    ['a', 'End', 'g'],
    ['a', 'PageDown', null],
    ['nobody', 'ArrowDown', null],
  ])('from %s, %s goes to %s', (from, key, to) => {
    expect(cardAfterKey(rows, from, key)).toBe(to);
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
    useRelayStore.setState({ status: 'reconnecting', failure: null });
  });

  test('skeletons, then pinned and the rest with one UNREAD divider; the status line', async () => {
    renderScreen(<ChatListScreen />);
    expect(document.querySelectorAll('.vesk-shimmer').length).toBe(12);
    expect(await screen.findByText('PINNED')).toBeInTheDocument();
    expect(screen.getAllByText('UNREAD')).toHaveLength(1);
    expect(screen.getByText('Chats (4)')).toBeInTheDocument();
    expect(screen.getByText('reconnecting')).toBeInTheDocument();
    expect(screen.queryByTestId('relay-status-reason')).toBeNull();
    act(() => useRelayStore.setState({ status: 'disconnected', failure: 'Could not connect to the relay.' }));
    expect(screen.getByTestId('relay-status-reason')).toHaveTextContent('Could not connect to the relay.');
    act(() => useRelayStore.setState({ status: 'connected' }));
    expect(screen.queryByTestId('relay-status-reason')).toBeNull();
    expect([...document.querySelectorAll('[data-chat-id]')].map((e) => e.getAttribute('data-chat-id'))).toEqual(['Ops', 'Team', 'Ada', 'Helper']);
    expect(screen.getByRole('button', { name: /^Team, 2 unread/ })).toHaveTextContent('Group chat');
  });

  test('coming back to the list once shown draws it at once, without the skeletons', async () => {
    (await openList()).unmount();
    renderScreen(<ChatListScreen />);
    expect(document.querySelectorAll('.vesk-shimmer')).toHaveLength(0);
    expect(document.querySelectorAll('[data-chat-id]')).toHaveLength(4);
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

  test('arrow keys move the one Tab stop between cards; Enter opens the focused card; positions for screen readers', async () => {
    const { nav } = await openList();
    const card = (id: string) => document.querySelector<HTMLElement>(`[data-chat-id="${id}"]`)!;
    expect([...document.querySelectorAll('[data-chat-id]')].filter((e) => e.getAttribute('tabindex') === '0').map((e) => e.getAttribute('data-chat-id'))).toEqual(['Ops']);
    card('Ops').focus();
    fireEvent.keyDown(card('Ops'), { key: 'ArrowDown' });
    await waitFor(() => expect(document.activeElement).toBe(card('Team')));
    expect(card('Team').tabIndex).toBe(0);
    expect(card('Ops').tabIndex).toBe(-1);
    fireEvent.keyDown(card('Team'), { key: 'End' });
    await waitFor(() => expect(document.activeElement).toBe(card('Helper')));
    fireEvent.keyDown(card('Helper'), { key: 'Enter' });
    expect(useChatStore.getState().currentChatId).toBe('Helper');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
    const item = card('Helper').closest('[role="listitem"]')!;
    expect([item.getAttribute('aria-posinset'), item.getAttribute('aria-setsize')]).toEqual(['4', '4']);
    expect(screen.getByRole('list', { name: 'Chats' })).toBeInTheDocument();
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
