import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '../frame/toast';
import { chatStore } from '../stores/chatStore';
import { initialWidgetFields, widgetStore } from '../stores/widgetStore';
import { settingsStore } from '../stores/settingsStore';
import { widgetRegistry } from '../widgets/registry';
import { DevSeeder } from './DevSeeder';
import { DEV_SEED_CHATS, DEV_SEED_ENABLED_WIDGETS, DEV_SEED_MESSAGES, DEV_SEED_WIDGETS } from './devSeedData';

function renderSeeder() {
  render(
    <ToastProvider>
      <DevSeeder />
    </ToastProvider>,
  );
}

function choose(entry: string) {
  fireEvent.click(screen.getByRole('button', { name: 'Dev tools' }));
  fireEvent.click(screen.getByRole('menuitem', { name: entry }));
  expect(screen.queryByRole('menu')).toBeNull();
}

const toasts = () => screen.queryAllByRole('status').map((t) => t.textContent ?? '');

beforeEach(() => {
  chatStore.getState().clearAll();
  widgetStore.setState(initialWidgetFields());
});

describe('seed data', () => {
  it('has eight chats and 23 messages by the scripted senders, times and statuses', () => {
    expect(DEV_SEED_CHATS.map((c) => [c.id, DEV_SEED_MESSAGES[c.id].length])).toEqual([
      ['chat-kestrel', 6],
      ['chat-marten', 3],
      ['chat-cortex', 3],
      ['chat-ops', 4],
      ['chat-wren', 2],
      ['chat-qwen', 2],
      ['chat-vault', 1],
      ['chat-fennel', 2],
    ]);
    expect(DEV_SEED_MESSAGES['chat-ops'].map((m) => m.senderId)).toEqual(['wren.eth', 'kestrel.eth', 'wren.eth', 'me']);
    for (const chat of DEV_SEED_CHATS) {
      const list = DEV_SEED_MESSAGES[chat.id];
      list.forEach((m, i) => {
        expect(m).toMatchObject({
          messageId: `${chat.id}-msg-${i}`,
          chatId: chat.id,
          timestamp: chat.lastTimestamp! - (list.length - 1 - i) * 90_000,
          status: m.senderId === 'me' ? 'read' : 'received',
          replyTo: null,
        });
      });
      const direct = chat.chatType === 'direct';
      expect(/^0x[0-9a-f]{40}$/.test(chat.peerWalletAddress ?? '')).toBe(direct);
      if (!direct) expect(chat.peerWalletAddress).toBeNull();
    }
  });

  it('installs only widgets the registry knows', () => {
    expect(DEV_SEED_WIDGETS).toHaveLength(20);
    expect(DEV_SEED_ENABLED_WIDGETS).toHaveLength(8);
    expect(DEV_SEED_WIDGETS.filter((id) => !widgetRegistry.has(id))).toEqual([]);
    expect(DEV_SEED_ENABLED_WIDGETS.every((id) => DEV_SEED_WIDGETS.includes(id))).toBe(true);
  });
});

describe('DevSeeder', () => {
  it('seeding twice leaves the same chats and widgets, and uninstalls the others', () => {
    renderSeeder();
    chatStore.getState().setMessages('chat-other', [
      { messageId: 'm', chatId: 'chat-other', senderId: 'x', plaintext: 'kept', timestamp: 1, status: 'received' },
    ]);
    widgetStore.getState().installWidget('calendar');
    widgetStore.getState().toggleFavorite('calendar');
    choose('Seed test data');
    const first = { chats: chatStore.getState().chats, widgets: widgetStore.getState().installedWidgets };
    choose('Seed test data');
    const s = chatStore.getState();
    expect(s.chats).toEqual(first.chats);
    expect(s.chats.map((c) => c.id)).toEqual(DEV_SEED_CHATS.map((c) => c.id));
    expect(Object.values(s.messages).flat().filter((m) => m.chatId.startsWith('chat-') && m.chatId !== 'chat-other')).toHaveLength(23);
    expect(s.messages['chat-other']).toHaveLength(1);
    expect(widgetStore.getState().installedWidgets).toEqual(DEV_SEED_WIDGETS);
    expect(widgetStore.getState().enabledWidgets).toEqual(DEV_SEED_ENABLED_WIDGETS);
    expect(widgetStore.getState().favoriteWidgets).toEqual(['calendar']);
    expect(toasts()).toContain('✓Seeded 8 chats, 23 messages, 20 widgets');
  });

  it('a simulated message raises unread only when its chat is not open', () => {
    renderSeeder();
    choose('Seed test data');
    const unread = () => chatStore.getState().chats.find((c) => c.id === 'chat-marten')?.unreadCount;
    choose('Simulate incoming msg');
    expect(unread()).toBe(4);
    const last = chatStore.getState().messages['chat-marten'].at(-1)!;
    expect(last).toMatchObject({ chatId: 'chat-marten', senderId: 'marten', status: 'received', replyTo: null });
    expect(last.messageId).toBe(`chat-marten-live-${last.timestamp}`);
    expect(last.plaintext.length).toBeGreaterThan(60);
    chatStore.getState().setViewedChat('chat-marten');
    choose('Simulate incoming msg');
    expect(unread()).toBe(4);
    expect(toasts()).toContain('ℹSimulated incoming message from marten.eth');
  });

  it('reset empties chats, messages and installed widgets, and leaves favourites and settings', () => {
    renderSeeder();
    choose('Seed test data');
    widgetStore.getState().toggleFavorite('notes');
    settingsStore.setState({ theme: 'ocean' });
    choose('Reset all data');
    const s = chatStore.getState();
    expect(s.chats).toEqual([]);
    expect(Object.values(s.messages).every((list) => list.length === 0)).toBe(true);
    expect(widgetStore.getState().installedWidgets).toEqual([]);
    expect(widgetStore.getState().enabledWidgets).toEqual([]);
    expect(widgetStore.getState().favoriteWidgets).toEqual(['notes']);
    expect(toasts()).toContain('ℹReset all local chat + widget data');
    expect(settingsStore.getState().theme).toBe('ocean');
  });

  it('the menu opens from its button, is keyboard-driven and closes on Escape', () => {
    renderSeeder();
    const button = screen.getByRole('button', { name: 'Dev tools' });
    expect(button).toHaveAttribute('title', 'Dev seeder');
    fireEvent.click(button);
    expect(button).toHaveAttribute('aria-expanded', 'true');
    const items = screen.getAllByRole('menuitem');
    expect(items.map((i) => i.textContent)).toEqual(['Seed test data', 'Simulate incoming msg', 'Reset all data']);
    expect(items[0]).toHaveFocus();
    fireEvent.keyDown(items[0], { key: 'ArrowDown' });
    expect(items[1]).toHaveFocus();
    fireEvent.keyDown(items[1], { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button).toHaveFocus();
  });
});
