// Escape in the chat list, the thread and the hub closes the menu or list that stands open, and
// only it: the screen under it never sees the key, and the focus goes back where it was.
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ChatListScreen } from '../screens/chat-list/ChatListScreen';
import { ChatThreadScreen } from '../screens/chat-thread/ChatThreadScreen';
import { HubHomeScreen } from '../screens/hub-home/HubHomeScreen';
import { useAuthStore, useChatStore, useRelayStore, useWidgetStore, type ChatRecord, type MessageRecord } from '../stores';
import { initialChatFields } from '../stores/chatStore';
import { initialRelayFields } from '../stores/relayStore';
import { initialWidgetFields } from '../stores/widgetStore';
import { renderScreen } from '../test/renderScreen';

vi.mock('../agents', () => ({ replyFromAgent: vi.fn(() => Promise.resolve()) }));
vi.mock('./registry', async (orig) => (await import('../test/probeWidgets')).probeRegistry(orig));

const ME = '0x1111111111111111111111111111111111111111';
const chat = (id: string, over: Partial<ChatRecord> = {}): ChatRecord => ({ id, name: id, chatType: 'direct', pinned: false, unreadCount: 0, ...over });
const msg = (id: string): MessageRecord => ({
  messageId: id,
  chatId: 'c1',
  senderId: ME,
  plaintext: `text of ${id}`,
  timestamp: Date.now() - 60_000,
  status: 'sent',
  replyTo: null,
});

function openThread(chatType: ChatRecord['chatType']) {
  useChatStore.setState({ ...initialChatFields(), chats: [chat('c1', { name: 'Ada', chatType })], currentChatId: 'c1', messages: { c1: [msg('m1')] } });
  renderScreen(<ChatThreadScreen />);
}

const menuKey = '{Shift>}{F10}{/Shift}';

interface Row {
  name: string;
  /** Renders the screen, opens the overlay and returns what had the focus before it. */
  open(user: ReturnType<typeof userEvent.setup>): Promise<HTMLElement>;
  overlay(): HTMLElement | null;
}

const ROWS: Row[] = [
  {
    name: 'chat list: a chat card menu',
    async open(user) {
      useChatStore.setState({ ...initialChatFields(), chats: [chat('Ada'), chat('Bo')] });
      renderScreen(<ChatListScreen />);
      const card = (await screen.findByText('Ada')).closest<HTMLElement>('[role="button"]')!;
      card.focus();
      await user.keyboard(menuKey);
      return card;
    },
    overlay: () => screen.queryByRole('menu'),
  },
  {
    name: 'thread: the message menu',
    async open(user) {
      openThread('direct');
      const log = await screen.findByRole('log', { name: 'Messages' });
      await waitFor(() => expect(document.querySelector('[data-message-id="m1"]')).not.toBeNull());
      log.focus();
      await user.keyboard(menuKey);
      return log;
    },
    overlay: () => screen.queryByRole('menu'),
  },
  {
    name: 'thread: the composer suggestions of an AI chat',
    async open(user) {
      openThread('ai');
      const field = await screen.findByRole('textbox', { name: 'Message' });
      await user.click(field);
      await user.keyboard('/');
      expect(screen.getByRole('listbox', { name: 'Suggestions' })).toBeInTheDocument();
      return field;
    },
    overlay: () => screen.queryByRole('listbox', { name: 'Suggestions' }),
  },
  {
    name: 'hub: a widget card menu',
    async open(user) {
      useWidgetStore.setState({ ...initialWidgetFields(), installedWidgets: ['bookmarks'] });
      renderScreen(<HubHomeScreen />);
      await waitFor(() => expect(document.querySelector('[data-hub-loading]')).toBeNull());
      const card = document.querySelector<HTMLElement>('[data-hub-card="bookmarks"]')!;
      card.focus();
      await user.keyboard(menuKey);
      return card;
    },
    overlay: () => screen.queryByRole('menu'),
  },
];

describe('Escape closes the open menu or list', () => {
  // Stands for a screen of its own that goes back on Escape (as search and new chat do).
  const screenSaw: KeyboardEvent[] = [];
  const onScreenKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape' && !e.defaultPrevented) screenSaw.push(e);
  };
  beforeEach(() => {
    screenSaw.length = 0;
    window.addEventListener('keydown', onScreenKey);
    useAuthStore.setState({ walletAddress: ME, deviceId: null });
    useRelayStore.setState(initialRelayFields());
  });
  afterEach(() => window.removeEventListener('keydown', onScreenKey));

  test.each(ROWS)('$name', async (row) => {
    const user = userEvent.setup();
    const opener = await row.open(user);
    const overlay = row.overlay();
    expect(overlay).not.toBeNull();
    if (overlay?.getAttribute('role') === 'menu') expect(overlay.contains(document.activeElement)).toBe(true);

    await user.keyboard('{Escape}');
    expect(row.overlay()).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(screenSaw).toEqual([]);

    // The next Escape is the screen's again.
    await user.keyboard('{Escape}');
    expect(screenSaw).toHaveLength(1);
  });

  test('dismissed suggestions come back when the text changes', async () => {
    const user = userEvent.setup();
    await ROWS[2].open(user);
    await user.keyboard('{Escape}');
    expect(ROWS[2].overlay()).toBeNull();
    expect(screen.getByRole('textbox', { name: 'Message' })).toHaveValue('/');
    await user.keyboard('p');
    expect(screen.getByRole('listbox', { name: 'Suggestions' })).toHaveTextContent('/plan');
  });
});
