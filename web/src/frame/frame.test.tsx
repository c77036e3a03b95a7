import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore } from '../stores/authStore';
import { chatStore } from '../stores/chatStore';
import { flushStores, resetStorageRefusal } from '../stores/persistence';
import { settingsStore } from '../stores/settingsStore';
import { AppShell } from './AppShell';
import { hubSubFor, initialNav, navigateChatState, navigateSettingsState, settingsSubFor, useNav } from './nav';
import { NewMessageToaster } from './NewMessageToaster';
import { MAX_SCREEN_ERRORS, ScreenErrorBoundary } from './ScreenErrorBoundary';
import { STORAGE_REFUSED_TEXT, StorageRefusalToaster } from './StorageRefusalToaster';
import { ToastProvider, useToast } from './toast';

// The frame is tested with stand-ins for its screens: each draws its export name and its props,
// and remembers the onNavigate it was given.
const lastNavigate = vi.hoisted(() => ({ current: null as null | ((id: string, o?: object) => void) }));
vi.mock('./screens', async () => {
  const { createElement } = await import('react');
  const names = [
    'WelcomeScreen', 'RegisterScreen', 'LoginScreen', 'ChatListScreen', 'ChatThreadScreen', 'ChatInfoScreen',
    'NewChatScreen', 'SearchScreen', 'HubHomeScreen', 'WidgetManagerScreen', 'AppStoreScreen', 'CallLabScreen',
    'SettingsScreen', 'ProfileScreen', 'SecurityScreen', 'WalletScreen', 'AgentsScreen', 'DiagnosticsScreen',
  ];
  const stub = (name: string) =>
    function Stub(props: Record<string, unknown>) {
      const data: Record<string, unknown> = {};
      for (const [k, v] of Object.entries(props)) {
        if (typeof v === 'function') lastNavigate.current = v as (id: string, o?: object) => void;
        else data[k] = v;
      }
      return createElement('div', { 'data-stub': name, 'data-props': JSON.stringify(data) }, name);
    };
  return {
    ...Object.fromEntries(names.map((n) => [n, stub(n)])),
    CommandPalette: () => null,
    DevSeeder: () => null,
    RelayBootstrap: () => null,
    IncomingCallToaster: () => null,
  };
});

beforeEach(() => {
  chatStore.getState().clearAll();
  authStore.setState({ flowState: 'splash', userName: null, userAvatar: null });
  settingsStore.getState().resetToDefaults();
});
afterEach(() => vi.useRealTimers());

describe('navigation', () => {
  it.each([
    ['settings-home', 'home'],
    ['home', 'home'],
    ['profile', 'profile'],
    ['security', 'security'],
    ['wallet', 'wallet'],
    ['agents', 'agents'],
    ['diagnostics', 'diagnostics'],
    ['hub-home', 'home'],
    ['anything', 'home'],
  ])('a settings screen navigating to %s shows %s', (id, sub) => expect(settingsSubFor(id)).toBe(sub));

  it.each([
    ['hub-home', 'home'],
    ['home', 'home'],
    ['manager', 'manager'],
    ['store', 'store'],
    ['call-lab', 'call-lab'],
    ['settings-home', 'home'],
  ])('a hub screen navigating to %s shows %s', (id, sub) => expect(hubSubFor(id)).toBe(sub));

  it('trims prefills, clears blank ones and keeps them when a navigation carries none', () => {
    let s = navigateChatState(initialNav(), 'new', { newChatInput: '  alice.qiv ' });
    expect([s.activeTab, s.chatSub, s.chatNewPrefill]).toEqual(['chats', 'new', 'alice.qiv']);
    s = navigateChatState(s, 'new');
    expect(s.chatNewPrefill).toBe('alice.qiv');
    s = navigateChatState(s, 'new', { newChatInput: '  ' });
    expect(s.chatNewPrefill).toBeNull();
    s = navigateSettingsState(s, 'wallet', { sendRecipient: ' 0xabc ', qivName: undefined });
    expect([s.activeTab, s.settingsSub, s.walletSendRecipient, s.walletQivName, s.chatSub]).toEqual(['settings', 'wallet', '0xabc', null, 'new']);
  });

  it('useNav and useToast refuse to work outside their providers', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useNav())).toThrow('useNav must be used within NavContext.Provider');
    expect(() => renderHook(() => useToast())).toThrow('useToast must be used within a <ToastProvider>');
  });
});

describe('AppShell routing', () => {
  it.each([
    ['splash', 'WelcomeScreen'],
    ['welcome', 'WelcomeScreen'],
    ['register', 'RegisterScreen'],
    ['login', 'LoginScreen'],
    ['authenticated', 'ChatThreadScreen'],
    ['something-else', 'ChatThreadScreen'],
  ])('flow state %s shows %s', async (flowState, screenName) => {
    authStore.setState({ flowState });
    const { container } = render(<ToastProvider><AppShell /></ToastProvider>);
    await screen.findByText(screenName);
    expect(container.querySelector('.vk-rail') !== null).toBe(flowState === 'authenticated');
  });

  it('titles the top bar with the tab name alone for assistive technology', async () => {
    authStore.setState({ flowState: 'authenticated' });
    render(<ToastProvider><AppShell /></ToastProvider>);
    for (const tab of ['Hub', 'Settings', 'Chats']) {
      fireEvent.click(screen.getByRole('button', { name: tab }));
      expect(screen.getByRole('heading', { level: 1, name: tab })).toBeInTheDocument();
    }
  });

  it('switches at once on lock and logout, keeping the navigation', async () => {
    authStore.setState({ flowState: 'authenticated', userName: 'zed' });
    render(<ToastProvider><AppShell /></ToastProvider>);
    expect(screen.getByRole('button', { name: 'Profile' })).toHaveTextContent('Z');
    fireEvent.click(screen.getByRole('button', { name: 'Hub' }));
    await screen.findByText('HubHomeScreen');
    act(() => authStore.getState().lock());
    await screen.findByText('LoginScreen');
    act(() => authStore.setState({ flowState: 'authenticated' }));
    await screen.findByText('HubHomeScreen');
    act(() => authStore.getState().logout());
    await screen.findByText('WelcomeScreen');
  });

  it('hands screens their prefills and onNavigate, mapped to the sub-screens', async () => {
    authStore.setState({ flowState: 'authenticated' });
    render(<ToastProvider><AppShell /></ToastProvider>);
    const open = async (name: string) => (await screen.findByText(name)).closest('[data-stub]') as HTMLElement;
    const props = (el: HTMLElement) => JSON.parse(el.dataset.props ?? '{}');

    fireEvent.click(screen.getByRole('button', { name: 'Profile' }));
    await open('ProfileScreen');
    act(() => lastNavigate.current?.('wallet', { sendRecipient: ' 0xabc ' }));
    expect(props(await open('WalletScreen'))).toEqual({ sendRecipientPrefill: '0xabc', qivNamePrefill: null });
    act(() => lastNavigate.current?.('nowhere'));
    await open('SettingsScreen');

    fireEvent.click(screen.getByRole('button', { name: 'Hub' }));
    await open('HubHomeScreen');
    act(() => lastNavigate.current?.('store'));
    await open('AppStoreScreen');
    act(() => lastNavigate.current?.('hub-home'));
    await open('HubHomeScreen');
  });

  it('Ctrl+K toggles the palette only in the main layout: a press while locked stays unseen, and a lock closes it', async () => {
    authStore.setState({ flowState: 'login' });
    const { container } = render(<ToastProvider><AppShell /></ToastProvider>);
    await screen.findByText('LoginScreen');
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    act(() => authStore.setState({ flowState: 'authenticated' }));
    const shell = () => container.querySelector('.vk-shell');
    expect(shell()).toHaveAttribute('data-palette-open', 'false');
    fireEvent.keyDown(window, { key: 'K', metaKey: true });
    expect(shell()).toHaveAttribute('data-palette-open', 'true');
    act(() => authStore.getState().lock());
    act(() => authStore.setState({ flowState: 'authenticated' }));
    expect(shell()).toHaveAttribute('data-palette-open', 'false');
  });

  it('shows the unread sum on the Chats button', () => {
    authStore.setState({ flowState: 'authenticated' });
    chatStore.getState().setChats([
      { id: 'a', name: 'A', chatType: 'direct', pinned: false, unreadCount: 2 },
      { id: 'b', name: 'B', chatType: 'direct', pinned: false },
    ]);
    render(<ToastProvider><AppShell /></ToastProvider>);
    expect(screen.getByRole('button', { name: 'Chats — 2 unread' })).toHaveTextContent('2');
  });
});

function Toaster({ texts }: { texts: string[] }) {
  const { toast } = useToast();
  useEffect(() => texts.forEach((t) => toast(t, 'success')), [texts, toast]);
  return null;
}

const wrap = (node: ReactNode) => render(<ToastProvider>{node}</ToastProvider>);
const toastTexts = () => screen.queryAllByRole('status').map((t) => t.textContent);

describe('toasts', () => {
  it('shows at most three, dropping the oldest at once', () => {
    vi.useFakeTimers();
    wrap(<Toaster texts={['one', 'two', 'three', 'four']} />);
    expect(toastTexts()).toEqual(['✓two', '✓three', '✓four']);
  });

  it('a sticky toast stays until dismissed or clicked, runs its click, and nothing is scheduled once the provider is gone', () => {
    vi.useFakeTimers();
    const clicked = vi.fn();
    let api!: ReturnType<typeof useToast>;
    function Grab() {
      api = useToast();
      useEffect(() => () => void api.toast('from a clean-up'), []);
      return null;
    }
    const view = wrap(<Grab />);
    let id = 0;
    act(() => void (id = api.toast('ringing', 'info', { sticky: true })));
    act(() => void api.toast('click me', 'info', { sticky: true, onClick: clicked }));
    act(() => vi.advanceTimersByTime(10_000));
    expect(toastTexts()).toEqual(['ℹringing', 'ℹclick me']);
    act(() => api.dismiss(id));
    act(() => vi.advanceTimersByTime(220));
    expect(toastTexts()).toEqual(['ℹclick me']);
    fireEvent.click(screen.getByText('click me'));
    expect(clicked).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(220));
    expect(toastTexts()).toEqual([]);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('enters, exits at 3000 ms and is removed 220 ms later; a click exits at once', () => {
    vi.useFakeTimers();
    wrap(<Toaster texts={['hello']} />);
    const pose = () => screen.queryByRole('status')?.getAttribute('data-pose');
    expect(pose()).toBe('enter');
    act(() => vi.advanceTimersByTime(20));
    expect(pose()).toBe('visible');
    act(() => vi.advanceTimersByTime(2980));
    expect(pose()).toBe('exit');
    act(() => vi.advanceTimersByTime(219));
    expect(pose()).toBe('exit');
    act(() => vi.advanceTimersByTime(1));
    expect(pose()).toBeUndefined();
  });

  it('removes a toast clicked at 100 ms 220 ms later', () => {
    vi.useFakeTimers();
    wrap(<Toaster texts={['click me']} />);
    act(() => vi.advanceTimersByTime(100));
    fireEvent.click(screen.getByRole('status'));
    act(() => vi.advanceTimersByTime(219));
    expect(toastTexts()).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(toastTexts()).toHaveLength(0);
  });

  it('tells once when storage refuses the app state', () => {
    resetStorageRefusal();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    settingsStore.getState().setTheme('violet'); // refused before anyone listens
    wrap(<StorageRefusalToaster />);
    act(() => {
      settingsStore.getState().setTheme('amber');
      flushStores(); // writes are coalesced; the refusal shows when the write is tried
    });
    expect(toastTexts()).toEqual([`✗${STORAGE_REFUSED_TEXT}`]);
    setItem.mockRestore();
  });
});

describe('NewMessageToaster', () => {
  const msg = (chatId: string, ts: number, over: object = {}) => ({
    messageId: `${chatId}-${ts}`,
    chatId,
    senderId: 'abcdefghijkl',
    plaintext: `text ${ts}`,
    timestamp: ts,
    status: 'received',
    ...over,
  });

  it('toasts only newer received messages outside the open chat', () => {
    vi.useFakeTimers({ now: 15 });
    chatStore.getState().setChats([{ id: 'c1', name: 'Team', chatType: 'group', pinned: false, muted: true }]);
    wrap(<NewMessageToaster />);
    const add = (m: ReturnType<typeof msg>) => act(() => chatStore.getState().addMessage(m));
    add(msg('c1', 10)); // older than the mount: no news
    expect(toastTexts()).toEqual([]);
    add(msg('c1', 20)); // muted plays no part
    expect(toastTexts()).toEqual(['ℹTeam: text 20']);
    act(() => chatStore.getState().updateMessageStatus('c1', 'c1-20', 'read'));
    add(msg('c1', 15)); // not newer than the last seen
    act(() => chatStore.getState().setViewedChat('c1'));
    add(msg('c1', 30)); // its thread on screen
    add(msg('c1', 40, { status: 'sent' }));
    expect(toastTexts()).toEqual(['ℹTeam: text 20']);
    act(() => chatStore.getState().setViewedChat(null));
    // A chat id first seen now (a request from someone new, no chat record yet) toasts too.
    add(msg('zz', 102, { plaintext: 'x'.repeat(61) }));
    expect(toastTexts()[1]).toBe(`ℹabcdefgh…: ${'x'.repeat(57)}…`);
    add(msg('zz', 103, { plaintext: 'y'.repeat(60) }));
    expect(toastTexts()[2]).toBe(`ℹabcdefgh…: ${'y'.repeat(60)}`);
    add(msg('zz', 104, { plaintext: 'invoice_\u202Efdp.exe' }));
    expect(toastTexts()[2]).toBe('ℹabcdefgh…: invoice_[U+202E]fdp.exe');
  });
});

describe('ScreenErrorBoundary', () => {
  function Boom({ fail }: { fail: { on: boolean } }) {
    if (fail.on) throw new Error('kaput');
    return <p>fine now</p>;
  }

  it('contains a failure, records it, keeps 50 records and retries on "Reload this view"', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    window.__veskErrors = Array.from({ length: MAX_SCREEN_ERRORS }, (_, i) => ({ screen: `s${i}`, message: '', stack: '', time: i }));
    const fail = { on: true };
    render(
      <div>
        <ScreenErrorBoundary screenName="Wallet">
          <Boom fail={fail} />
        </ScreenErrorBoundary>
        <p>rest of frame</p>
      </div>,
    );
    expect(screen.getByText('Something broke in Wallet')).toBeInTheDocument();
    expect(screen.getByText('kaput')).toBeInTheDocument();
    expect(screen.getByText('rest of frame')).toBeInTheDocument();
    const list = window.__veskErrors!;
    expect(list).toHaveLength(MAX_SCREEN_ERRORS);
    expect(list[0].screen).toBe('s1');
    expect(list[49]).toMatchObject({ screen: 'Wallet', message: 'kaput' });
    expect(console.error).toHaveBeenCalledWith('[ScreenErrorBoundary:Wallet]', expect.any(Error), expect.any(String));
    fail.on = false;
    fireEvent.click(screen.getByRole('button', { name: 'Reload this view' }));
    expect(screen.getByText('fine now')).toBeInTheDocument();
    delete window.__veskErrors;
  });

  it('keeps a failing part that draws nothing out of the page flow, and a screen panel within its slot', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fail = { on: true };
    render(
      <div>
        <ScreenErrorBoundary screenName="Relay Bootstrap" floating>
          <Boom fail={fail} />
        </ScreenErrorBoundary>
        <ScreenErrorBoundary screenName="Wallet">
          <Boom fail={{ on: true }} />
        </ScreenErrorBoundary>
      </div>,
    );
    const [floating, inSlot] = screen.getAllByRole('alert');
    expect(floating).toHaveTextContent('Something broke in Relay Bootstrap');
    expect(floating.style.position).toBe('fixed');
    expect(inSlot.style.position).toBe('');
    expect(inSlot.style.maxHeight).toBe('100%');
    fail.on = false;
    fireEvent.click(within(floating).getByRole('button', { name: 'Reload this view' }));
    expect(screen.getByText('fine now')).toBeInTheDocument();
    delete window.__veskErrors;
  });
});
