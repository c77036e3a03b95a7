import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { initialNav, type Nav } from '../frame/nav';
import { authStore } from '../stores/authStore';
import { chatStore } from '../stores/chatStore';
import { relayStore } from '../stores/relayStore';
import { initialWidgetFields, widgetStore } from '../stores/widgetStore';
import type { ChatRecord } from '../stores/records';
import { CommandPalette } from './CommandPalette';
import * as itemsModule from './paletteItems';
import { paletteWidgets } from './paletteWidgets';

const relay = vi.hoisted(() => ({ disconnectRelay: vi.fn(), reconnectRelay: vi.fn() }));
vi.mock('../relay/relayConnection', () => relay);
vi.mock('./paletteItems', async (importOriginal) => {
  const real = await importOriginal<typeof itemsModule>();
  return { ...real, buildPaletteItems: vi.fn(real.buildPaletteItems) };
});

function fakeNav(): Nav {
  return { ...initialNav(), navigate: vi.fn(), navigateChat: vi.fn(), navigateHub: vi.fn(), navigateSettings: vi.fn() };
}

const chat = (id: string, name: string, unreadCount = 0): ChatRecord => ({ id, name, chatType: 'direct', pinned: false, unreadCount });

function open(nav = fakeNav()) {
  const onClose = vi.fn();
  const view = render(<CommandPalette open onClose={onClose} nav={nav} />);
  const input = screen.getByRole('combobox');
  return { nav, onClose, input, view, user: userEvent.setup() };
}

const footer = () => screen.getByRole('status').textContent;
const selectedLabel = () => screen.getByRole('option', { selected: true }).querySelector('.vk-palette__label')?.textContent;

beforeEach(() => {
  chatStore.getState().clearAll();
  chatStore.getState().setChats([chat('q1', 'Quokka One', 2), chat('q2', 'Quokka Two'), chat('z', 'Zyxwv Lab')]);
  relayStore.setState({ status: 'connected' });
  widgetStore.setState(initialWidgetFields());
  authStore.setState({ flowState: 'authenticated', locked: false });
  vi.mocked(itemsModule.buildPaletteItems).mockClear();
  relay.disconnectRelay.mockClear();
  relay.reconnectRelay.mockClear();
});

describe('CommandPalette', () => {
  it('draws nothing while closed, and every opening starts empty with the input focused', async () => {
    const nav = fakeNav();
    const { rerender } = render(<CommandPalette open={false} onClose={() => {}} nav={nav} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<CommandPalette open onClose={() => {}} nav={nav} />);
    const input = screen.getByRole('combobox');
    // waitFor, not vi.waitFor: the latter gives up after 1 s, which a loaded machine can take.
    await waitFor(() => expect(input).toHaveFocus());
    fireEvent.change(input, { target: { value: 'quokka' } });
    rerender(<CommandPalette open={false} onClose={() => {}} nav={nav} />);
    rerender(<CommandPalette open onClose={() => {}} nav={nav} />);
    expect(screen.getByRole('combobox')).toHaveValue('');
    expect(screen.getByRole('dialog', { name: 'Command palette' })).toBeInTheDocument();
  });

  it('lists everything by category for an empty query, with group headings and the count', () => {
    open();
    const count = 4 + 3 + paletteWidgets().length + 5;
    expect(footer()).toBe(`${count} results`);
    expect(screen.getAllByRole('option')).toHaveLength(count);
    expect(selectedLabel()).toBe('New Chat');
    expect(screen.getByText('ACTION (4)')).toBeInTheDocument();
    expect(screen.getByText('CHAT (3)')).toBeInTheDocument();
    expect(screen.getByText('SETTINGS (5)')).toBeInTheDocument();
    expect(screen.getByText('2 unread')).toBeInTheDocument();
    expect(screen.getByText('Go Offline')).toBeInTheDocument();
  });

  it('typing ranks without rebuilding the items; a chat change rebuilds them', async () => {
    const { user, input } = open();
    const builds = vi.mocked(itemsModule.buildPaletteItems).mock.calls.length;
    await user.type(input, 'zyxwv');
    expect(footer()).toBe('1 result');
    expect(vi.mocked(itemsModule.buildPaletteItems).mock.calls.length).toBe(builds);
    act(() => chatStore.getState().upsertChat(chat('n', 'zyxwv two')));
    expect(vi.mocked(itemsModule.buildPaletteItems).mock.calls.length).toBe(builds + 1);
    expect(footer()).toBe('2 results');
  });

  it('moves the selection with the arrows, within the results, and back to 0 when they shrink', async () => {
    const { user, input } = open();
    await user.type(input, 'quokka');
    expect(footer()).toBe('2 results');
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(selectedLabel()).toBe('Quokka Two');
    await user.keyboard('{ArrowUp}{ArrowUp}');
    expect(selectedLabel()).toBe('Quokka One');
    await user.keyboard('{ArrowDown}');
    act(() => chatStore.getState().removeChat('q2'));
    expect(selectedLabel()).toBe('Quokka One');
    await user.type(input, 'x');
    expect(screen.getByText('No results')).toBeInTheDocument();
    expect(footer()).toBe('0 results');
  });

  it('Enter with no results does nothing', async () => {
    const { user, input, onClose, nav } = open();
    await user.type(input, 'zzzzqqq{Enter}');
    expect(onClose).not.toHaveBeenCalled();
    expect(nav.navigateChat).not.toHaveBeenCalled();
  });

  it('a chat stored without a name is listed as "Chat" and ranked like any other', async () => {
    chatStore.getState().setChats([{ id: 'anon', chatType: 'direct', pinned: false } as unknown as ChatRecord]);
    const { user, input, nav } = open();
    await user.type(input, 'chat');
    expect(screen.getAllByRole('option').some((o) => o.querySelector('.vk-palette__label')?.textContent === 'Chat')).toBe(true);
    await user.clear(input);
    fireEvent.click(screen.getAllByRole('option').find((o) => o.querySelector('.vk-palette__label')?.textContent === 'Chat')!);
    expect(chatStore.getState().currentChatId).toBe('anon');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
  });

  it('a chat item opens its thread, then the palette closes', async () => {
    const { user, input, onClose, nav } = open();
    await user.type(input, 'quokka two{Enter}');
    expect(chatStore.getState().currentChatId).toBe('q2');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a widget item installs and enables the widget and shows the hub; a second time changes nothing', () => {
    const widget = paletteWidgets()[0];
    for (let round = 0; round < 2; round++) {
      const { nav, onClose, input, view } = open();
      fireEvent.change(input, { target: { value: widget.name } });
      fireEvent.click(screen.getAllByRole('option').find((o) => o.textContent?.includes(widget.name))!);
      expect(nav.navigate).toHaveBeenCalledWith('hub');
      expect(onClose).toHaveBeenCalled();
      view.unmount();
    }
    expect(widgetStore.getState().installedWidgets).toEqual([widget.id]);
    expect(widgetStore.getState().enabledWidgets).toEqual([widget.id]);
  });

  it('the relay toggle reads Go Online while reconnecting and reconnects', async () => {
    relayStore.setState({ status: 'reconnecting' });
    const { user, input } = open();
    expect(screen.getByText('Relay is currently reconnecting')).toBeInTheDocument();
    await user.type(input, 'go online{Enter}');
    expect(relay.reconnectRelay).toHaveBeenCalledTimes(1);
    expect(relay.disconnectRelay).not.toHaveBeenCalled();
  });

  it('Lock App locks the front end and the settings items navigate', async () => {
    const { user, input, nav, view } = open();
    await user.type(input, 'lock app{Enter}');
    expect(authStore.getState().flowState).toBe('login');
    view.unmount();
    const second = open(nav);
    await second.user.type(second.input, 'agent settings{Enter}');
    expect(nav.navigateSettings).toHaveBeenCalledWith('agents');
  });

  it('Escape and the backdrop close it; clicks inside the panel do not; hovering selects', async () => {
    const { onClose, user, input } = open();
    // Keys reach the dialog once the input has taken the focus, on the next frame.
    await waitFor(() => expect(input).toHaveFocus());
    fireEvent.click(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard('{Tab}');
    expect(input).toHaveFocus();
    fireEvent.mouseMove(screen.getByText('Open Hub'));
    expect(selectedLabel()).toBe('Open Hub');
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTestId('command-palette'));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('Escape closes it wherever the key is pressed, and reaches no handler below it', () => {
    const below = vi.fn();
    render(
      <button type="button" onKeyDown={below}>
        opener
      </button>,
    );
    const opener = screen.getByRole('button', { name: 'opener' });
    opener.focus();
    window.addEventListener('keydown', below);
    try {
      const { onClose } = open();
      fireEvent.keyDown(opener, { key: 'Escape' });
      fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(2);
      expect(below).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', below);
    }
  });
});
