import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MessageRecord } from './records';

// A fresh page load: the store modules are evaluated again and read local storage once.
// A reload hides the page first, which writes what the last instance still had waiting.
const hidePage = () => window.dispatchEvent(new Event('pagehide'));

async function load() {
  hidePage();
  vi.resetModules();
  const [chat, auth, widgets, settings, runs, persistence] = await Promise.all([
    import('./chatStore'),
    import('./authStore'),
    import('./widgetStore'),
    import('./settingsStore'),
    import('./agentRunStore'),
    import('./persistence'),
  ]);
  return {
    chat: chat.chatStore,
    auth: auth.authStore,
    widgets: widgets.widgetStore,
    settings: settings.settingsStore,
    runs: runs.agentRunStore,
    persistence,
  };
}

const msg = (over: Partial<MessageRecord> = {}): MessageRecord => ({
  messageId: 'm1',
  chatId: 'c1',
  senderId: 'peer',
  plaintext: 'hello',
  timestamp: 1000,
  status: 'received',
  ...over,
});

const storedText = (key: string) => {
  hidePage();
  return localStorage.getItem(key);
};
const stored = (key: string) => JSON.parse(storedText(key) ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(() => {
  hidePage();
  vi.useRealTimers();
});

describe('persisted formats', () => {
  it('keeps every message of a chat across a restart, and no draft', async () => {
    const s = await load();
    const list = Array.from({ length: 250 }, (_, i) => msg({ messageId: `m${i}`, timestamp: i }));
    s.chat.getState().setMessages('c1', list);
    s.chat.getState().setDraft('c1', 'draft');
    expect(s.chat.getState().messages.c1).toHaveLength(250);
    const text = storedText('vesk-chats')!;
    expect(text.startsWith('{"state":{"chats":[],"messages":')).toBe(true);
    expect(text.endsWith(',"version":0}')).toBe(true);
    expect(Object.keys(stored('vesk-chats').state)).toEqual(['chats', 'messages']);

    const again = await load();
    const kept = again.chat.getState().messages.c1;
    expect(kept.map((m) => m.messageId)).toEqual(list.map((m) => m.messageId));
    expect(again.chat.getState().drafts).toEqual({});
  });

  it('never stores the relay token or the PIN, and restores everything else', async () => {
    const s = await load();
    s.auth.getState().setSession('secret-token', 60_000);
    s.auth.getState().setPin('482913');
    s.auth.getState().setDeviceId('dev-1', 'laptop');
    s.auth.getState().recordFailedAttempt();
    const text = storedText('vesk-auth')!;
    expect(text).not.toContain('secret-token');
    expect(text).not.toContain('482913');
    const state = stored('vesk-auth').state;
    expect(Object.keys(state)).toEqual([
      'flowState', 'userName', 'userAvatar', 'walletAddress', 'deviceId', 'deviceAlias',
      'sessionExpiry', 'pinHash', 'biometricEnabled', 'locked', 'pinAttempts', 'lockoutUntil',
    ]);
    expect(state.pinHash).toHaveLength(101);
    expect(state.pinHash).toMatch(/^[0-9a-f-]{36}:[0-9a-f]{64}$/);

    // Even a token written into storage by hand does not come back.
    localStorage.setItem('vesk-auth', JSON.stringify({ state: { ...state, relayToken: 'planted' }, version: 0 }));
    const again = await load();
    const a = again.auth.getState();
    expect(a.relayToken).toBeNull();
    expect([a.deviceId, a.deviceAlias, a.pinHash, a.pinAttempts]).toEqual(['dev-1', 'laptop', state.pinHash, 1]);
    expect(a.sessionExpiry).toBe(state.sessionExpiry);
    expect(a.verifyPin('482913')).toBe(true);
  });

  it.each([
    ['version 1', JSON.stringify({ state: { theme: 'violet' }, version: 1 })],
    ['text that is not JSON', '{"state": oops'],
    ['a state that is not an object', JSON.stringify({ state: 'violet', version: 0 })],
  ])('a stored %s gives the defaults and keeps the text', async (_n, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem('vesk-settings', text);
    const s = await load();
    expect(s.settings.getState().theme).toBe('emerald');
    expect(s.settings.getState().autoLockMinutes).toBe(15);
    expect(localStorage.getItem('vesk-settings')).toBe(text);
  });

  it('lays stored fields over the defaults one by one (missing version too)', async () => {
    localStorage.setItem(
      'vesk-settings',
      JSON.stringify({ state: { theme: 'rose', agentConfig: { maxConcurrent: 4 }, toggleSound: 'not an action' } }),
    );
    const s = await load();
    const st = s.settings.getState();
    expect(st.theme).toBe('rose');
    expect(st.agentConfig).toEqual({ enabledModels: ['llama'], maxConcurrent: 4 }); // the missing part keeps its default
    expect(st.soundEnabled).toBe(true);
    expect(typeof st.toggleSound).toBe('function');
  });

  // Valid JSON of the wrong shape, field by field: each such field keeps its default and the
  // screens that read it still work; a good field beside it is kept.
  it.each([
    ['vesk-widgets', { installedWidgets: null, enabledWidgets: ['calculator'] }, 'installedWidgets', [], 'enabledWidgets', ['calculator']],
    ['vesk-widgets', { enabledWidgets: null, installedWidgets: ['calculator'] }, 'enabledWidgets', [], 'installedWidgets', ['calculator']],
    ['vesk-widgets', { favoriteWidgets: 7, installedWidgets: ['a', 'a', 3, 'b'] }, 'favoriteWidgets', [], 'installedWidgets', ['a', 'b']],
    ['vesk-widgets', { installedWidgets: 'calculator', board: [{ slotId: 's', widgetId: 'w', index: 0 }, { slotId: 1 }] }, 'installedWidgets', [], 'board', [{ slotId: 's', widgetId: 'w', index: 0 }]],
    ['vesk-widgets', { widgetData: [1, 2], board: 'x' }, 'widgetData', {}, 'board', []],
    ['vesk-chats', { chats: { id: 'c1' }, messages: { c1: [{ messageId: 'm1' }] } }, 'chats', [], 'messages', { c1: [] }],
    ['vesk-chats', { chats: [null, 5, { id: 'c1', name: 'A', chatType: 'direct', pinned: 'yes', extra: 1 }], messages: 'none' }, 'messages', {}, 'chats', [{ id: 'c1', name: 'A', chatType: 'direct', pinned: false, extra: 1 }]],
    ['vesk-settings', { theme: 4, soundEnabled: 'no', autoLockMinutes: '5' }, 'theme', 'emerald', 'autoLockMinutes', 15],
    ['vesk-settings', { agentConfig: null, relayServerUrl: 12, soundEnabled: false }, 'agentConfig', { enabledModels: ['llama'], maxConcurrent: 2 }, 'soundEnabled', false],
    ['vesk-settings', { agentConfig: { enabledModels: 'llama', maxConcurrent: 3 } }, 'relayServerUrl', null, 'agentConfig', { enabledModels: ['llama'], maxConcurrent: 3 }],
    ['vesk-auth', { userName: 42, pinAttempts: 'three', walletAddress: '0xabc' }, 'pinAttempts', 0, 'walletAddress', '0xabc'],
    ['vesk-auth', { lockoutUntil: 'soon', biometricEnabled: 1, userName: null }, 'lockoutUntil', null, 'biometricEnabled', false],
    ['vesk-agent-runs', { runs: null }, 'runs', [], 'runs', []],
  ] as const)('%s with %j keeps the default %s and reads the rest', async (key, state, badField, fallback, keptField, kept) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem(key, JSON.stringify({ state, version: 0 }));
    const s = await load();
    const store = { 'vesk-widgets': s.widgets, 'vesk-chats': s.chat, 'vesk-settings': s.settings, 'vesk-auth': s.auth, 'vesk-agent-runs': s.runs }[key];
    const st = store.getState() as unknown as Record<string, unknown>;
    expect(st[badField]).toEqual(fallback);
    expect(st[keptField]).toEqual(kept);
  });

  it('a damaged run or message is dropped and its neighbours kept', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const run = { id: 'r1', model: 'llama', prompt: 'p', status: 'success', durationMs: 5, at: 1 };
    localStorage.setItem('vesk-agent-runs', JSON.stringify({ state: { runs: [run, { ...run, id: 7 }, 'x'] }, version: 0 }));
    localStorage.setItem('vesk-chats', JSON.stringify({ state: { chats: [], messages: { c1: [msg(), { ...msg({ messageId: 'm2' }), timestamp: '1' }, msg({ messageId: 'm3', replyTo: 5 as never })] } }, version: 0 }));
    const s = await load();
    expect(s.runs.getState().runs).toEqual([run]);
    expect(s.chat.getState().messages.c1.map((m) => m.messageId)).toEqual(['m1', 'm3']);
    expect(s.chat.getState().messages.c1[1]).not.toHaveProperty('replyTo');
  });

  it('keeps working in memory when storage refuses a write, and says so once', async () => {
    const s = await load();
    const told = vi.fn();
    s.persistence.resetStorageRefusal();
    s.persistence.onStorageRefused(told);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    s.settings.getState().setTheme('amber');
    s.widgets.getState().installWidget('notes');
    expect(s.settings.getState().theme).toBe('amber');
    expect(s.widgets.getState().installedWidgets).toEqual(['notes']);
    s.persistence.flushStores();
    expect(told).toHaveBeenCalledTimes(1);
    setItem.mockRestore();
  });
});

describe('a restart', () => {
  it.each([
    ['signed in', 'authenticated', 'login', true],
    ['on the login screen', 'login', 'login', false],
    ['at the welcome screen', 'welcome', 'welcome', false],
    ['registering', 'register', 'register', false],
  ])('%s opens %s', async (_name, storedFlow, flow, locked) => {
    const lockoutUntil = Date.now() + 60_000;
    localStorage.setItem(
      'vesk-auth',
      JSON.stringify({ state: { flowState: storedFlow, userName: 'Ada', pinAttempts: 3, lockoutUntil }, version: 0 }),
    );
    const a = (await load()).auth.getState();
    expect([a.flowState, a.locked]).toEqual([flow, locked]);
    expect([a.userName, a.pinAttempts, a.lockoutUntil]).toEqual(['Ada', 3, lockoutUntil]);
  });
});

describe('coalesced writes', () => {
  it('writes a burst of changes once, within 100 ms, as the same text a direct write gives', async () => {
    vi.useFakeTimers();
    const s = await load();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    for (let i = 0; i < 50; i += 1) s.chat.getState().addMessage(msg({ messageId: `m${i}`, timestamp: i }));
    expect(setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(setItem.mock.calls.filter(([k]) => k === 'vesk-chats')).toHaveLength(1);
    const { chats, messages } = s.chat.getState();
    expect(localStorage.getItem('vesk-chats')).toBe(JSON.stringify({ state: { chats, messages }, version: 0 }));
  });

  it.each([
    ['the page is hidden', () => window.dispatchEvent(new Event('pagehide'))],
    ['the window goes to the background', () => {
      vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
      document.dispatchEvent(new Event('visibilitychange'));
    }],
  ])('writes the last change at once when %s', async (_name, leave) => {
    vi.useFakeTimers();
    const s = await load();
    s.chat.getState().addMessage(msg({ messageId: 'last', plaintext: 'the last word' }));
    expect(localStorage.getItem('vesk-chats')).toBeNull();
    leave();
    expect(localStorage.getItem('vesk-chats')).toContain('the last word');
  });

  it('writes at once on lock and around sign-out', async () => {
    vi.useFakeTimers();
    const s = await load();
    s.settings.getState().setTheme('rose');
    s.auth.getState().lock();
    expect(JSON.parse(localStorage.getItem('vesk-auth')!).state.flowState).toBe('login');
    expect(JSON.parse(localStorage.getItem('vesk-settings')!).state.theme).toBe('rose');
    s.chat.getState().addMessage(msg());
    s.auth.getState().logout();
    expect(JSON.parse(localStorage.getItem('vesk-chats')!).state.chats).toEqual([]);
    expect(JSON.parse(localStorage.getItem('vesk-auth')!).state.flowState).toBe('welcome');
  });

  it('a reload before the write still sees the change in the same page', async () => {
    vi.useFakeTimers();
    const s = await load();
    s.settings.getState().setTheme('violet');
    await s.settings.persist.rehydrate();
    expect(s.settings.getState().theme).toBe('violet');
  });
});

describe('authStore', () => {
  it('locks out after wrong entries 1 to 6 as the table says', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const { auth } = await load();
    const now = Date.now();
    const expected = [null, null, now + 30_000, now + 300_000, now + 1_800_000, now + 1_800_000];
    const seen = expected.map(() => {
      auth.getState().recordFailedAttempt();
      return auth.getState().lockoutUntil;
    });
    expect(seen).toEqual(expected);
    expect(auth.getState().pinAttempts).toBe(6);
    auth.getState().unlock();
    expect([auth.getState().pinAttempts, auth.getState().lockoutUntil]).toEqual([0, null]);
  });

  it('verifyPin counts wrong entries, refuses during a lockout without counting, and unlocks', async () => {
    vi.useFakeTimers({ now: 5_000_000 });
    const { auth } = await load();
    expect(auth.getState().verifyPin('1111')).toBe(false); // no PIN set yet
    auth.getState().setPin('2468');
    auth.getState().lock();
    expect(auth.getState()).toMatchObject({ locked: true, flowState: 'login', relayToken: null });
    for (let i = 0; i < 3; i++) expect(auth.getState().verifyPin('0000')).toBe(false);
    expect(auth.getState().lockoutUntil).toBe(Date.now() + 30_000);
    expect(auth.getState().verifyPin('2468')).toBe(false);
    expect(auth.getState().pinAttempts).toBe(3);
    vi.advanceTimersByTime(30_001);
    expect(auth.getState().verifyPin('2468')).toBe(true);
    expect(auth.getState()).toMatchObject({ locked: false, pinAttempts: 0, lockoutUntil: null });
  });

  it('logout empties chats and auth but keeps widgets, settings and runs', async () => {
    const s = await load();
    s.chat.getState().upsertChat({ id: 'c1', name: 'A', chatType: 'direct', pinned: false });
    s.chat.getState().addMessage(msg());
    s.auth.getState().setProfile('Ada', 'pic.png');
    s.auth.getState().setFlowState('authenticated');
    s.widgets.getState().installWidget('notes');
    s.settings.getState().setTheme('slate');
    s.runs.getState().recordRun({ model: 'llama', prompt: 'p', status: 'success', durationMs: 3 });
    s.auth.getState().logout();
    expect(s.chat.getState().chats).toEqual([]);
    expect(s.chat.getState().messages).toEqual({});
    expect(s.auth.getState()).toMatchObject({ flowState: 'welcome', userName: null, userAvatar: null, pinHash: null });
    expect(s.widgets.getState().installedWidgets).toEqual(['notes']);
    expect(s.settings.getState().theme).toBe('slate');
    expect(s.runs.getState().runs).toHaveLength(1);
    s.auth.getState().setProfile('Bob');
    expect(s.auth.getState().userAvatar).toBeNull();
  });
});

describe('chatStore.addMessage', () => {
  const chat = { id: 'c1', name: 'A', chatType: 'direct', pinned: false, unreadCount: 2, lastMessage: 'old', lastTimestamp: 1 };
  it.each([
    ['received, another chat open', msg(), 'c2', { unreadCount: 3, lastMessage: 'hello', lastTimestamp: 1000 }, 1],
    ['received, no chat open', msg(), null, { unreadCount: 3, lastMessage: 'hello', lastTimestamp: 1000 }, 1],
    ['received, its thread on screen: the card still shows it', msg(), 'c1', { unreadCount: 2, lastMessage: 'hello', lastTimestamp: 1000 }, 1],
    ['own message: the card\'s time moves too', msg({ status: 'sent' }), 'c2', { unreadCount: 2, lastMessage: 'hello', lastTimestamp: 1000 }, 1],
    ['an older message coming late leaves the card\'s newest', msg({ timestamp: 0 }), 'c2', { unreadCount: 3, lastMessage: 'old', lastTimestamp: 1 }, 1],
    ['same id again replaces in place', msg({ messageId: 'm0', plaintext: 'edited' }), 'c2', { unreadCount: 2, lastMessage: 'old', lastTimestamp: 1 }, 1],
  ])('%s', async (_n, message, open, chatAfter, length) => {
    const { chat: store } = await load();
    store.getState().setChats([chat]);
    store.getState().setMessages('c1', [msg({ messageId: 'm0', plaintext: 'first' })].filter(() => message.messageId === 'm0'));
    store.getState().setViewedChat(open);
    store.getState().addMessage(message);
    expect(store.getState().chats[0]).toMatchObject(chatAfter);
    expect(store.getState().messages.c1).toHaveLength(length);
    expect(store.getState().messages.c1[0].plaintext).toBe(message.plaintext);
  });

  it('counts the chat last opened once its thread left the screen', async () => {
    const { chat: store } = await load();
    store.getState().setChats([{ ...chat, unreadCount: 0 }]);
    store.getState().setCurrentChat('c1');
    store.getState().setViewedChat('c1');
    store.getState().setViewedChat(null);
    store.getState().addMessage(msg());
    expect(store.getState()).toMatchObject({ currentChatId: 'c1', chats: [{ unreadCount: 1 }] });
  });

  it('counts an absent unread count as 0 and touches no chat for an unknown chat id', async () => {
    const { chat: store } = await load();
    store.getState().setChats([{ id: 'c1', name: 'A', chatType: 'direct', pinned: false }]);
    store.getState().addMessage(msg());
    store.getState().addMessage(msg({ chatId: 'ghost', messageId: 'g' }));
    expect(store.getState().chats).toEqual([{ id: 'c1', name: 'A', chatType: 'direct', pinned: false, unreadCount: 1, lastMessage: 'hello', lastTimestamp: 1000 }]);
    expect(store.getState().messages.ghost).toHaveLength(1);
  });
});

describe('message order, tombstones and sync cursors', () => {
  it('inserts every message in time order, ties by id, whatever order they arrive in', async () => {
    const { chat: store } = await load();
    for (const [id, ts] of [['c', 30], ['a', 10], ['e', 50], ['b', 30], ['d', 40], ['a2', 10]] as const) {
      store.getState().addMessage(msg({ messageId: id, timestamp: ts }));
    }
    expect(store.getState().messages.c1.map((m) => m.messageId)).toEqual(['a', 'a2', 'b', 'c', 'd', 'e']);
    // Older messages that arrive late are kept in their place across a restart.
    const late = Array.from({ length: 205 }, (_, i) => msg({ messageId: `n${String(i).padStart(3, '0')}`, timestamp: 1_000 + i }));
    store.getState().setMessages('c1', late.slice(5));
    for (const m of late.slice(0, 5)) store.getState().addMessage(m);
    const again = await load();
    expect(again.chat.getState().messages.c1.map((m) => m.messageId)).toEqual(late.map((m) => m.messageId));
  });

  it('remembers removed and cleared messages across a restart until a sync covers them', async () => {
    vi.useFakeTimers({ now: 1_000 });
    const s = await load();
    const c = s.chat.getState();
    for (const id of ['m1', 'm2', 'm3']) c.addMessage(msg({ messageId: id }));
    c.removeMessage('c1', 'm1');
    vi.setSystemTime(2_000);
    c.setMessages('c1', [msg({ messageId: 'm3' })]); // m2 dropped by a replace
    c.setSyncCursorFor('https://relay\n0xabc', '42');
    const again = (await load()).chat;
    expect(again.getState().tombstones).toEqual({ c1: { m1: 1_000, m2: 2_000 } });
    expect(again.getState().syncCursors).toEqual({ 'https://relay\n0xabc': '42' });
    again.getState().pruneTombstones(1_500);
    expect(again.getState().tombstones).toEqual({ c1: { m2: 2_000 } });
    again.getState().pruneTombstones(2_001);
    expect(again.getState().tombstones).toEqual({});
    // Nothing left to keep: the stored text has its two keys again.
    expect(Object.keys(stored('vesk-chats').state)).toEqual(['chats', 'messages', 'syncCursors']);
    again.getState().clearAll();
    expect(Object.keys(stored('vesk-chats').state)).toEqual(['chats', 'messages']);
  });

  it('keeps the newest tombstones of a chat at the cap and drops stored entries of the wrong shape', async () => {
    const s = await load();
    const many = Array.from({ length: 600 }, (_, i) => msg({ messageId: `m${i}`, timestamp: i }));
    s.chat.getState().setMessages('c1', many);
    s.chat.getState().setMessages('c1', []);
    const ids = Object.keys(s.chat.getState().tombstones.c1);
    expect([ids.length, ids[0], ids.at(-1)]).toEqual([500, 'm100', 'm599']);
    hidePage();
    localStorage.setItem(
      'vesk-chats',
      JSON.stringify({ state: { chats: [], messages: {}, syncCursors: { a: '7', b: 7, c: 'x' }, tombstones: { c1: { m: 5, n: 'x' }, c2: [] } }, version: 0 }),
    );
    const again = (await load()).chat.getState();
    expect([again.syncCursors, again.tombstones]).toEqual([{ a: '7' }, { c1: { m: 5 } }]);
  });
});

describe('other store actions', () => {
  it('keeps the edge rules of chats, widgets and runs', async () => {
    const s = await load();
    const c = s.chat.getState();
    c.upsertChat({ id: 'c1', name: 'A', chatType: 'direct', pinned: false });
    c.muteChat('c1');
    c.muteChat('c1');
    expect(s.chat.getState().chats[0].muted).toBe(false);
    c.addMessage(msg());
    c.removeChat('c1');
    expect(s.chat.getState().messages.c1).toHaveLength(1);
    c.updateMessageStatus('nochat', 'x', 'read');
    expect(s.chat.getState().messages.nochat).toEqual([]);
    c.addReaction('m1', '👍', 'u1');
    c.addReaction('m1', '👍', 'u1');
    expect(s.chat.getState().reactionsByMessageId.m1).toEqual({ '👍': ['u1'] });
    c.removeReaction('m1', '👍', 'u1');
    expect(s.chat.getState().reactionsByMessageId.m1).toEqual({});

    const w = s.widgets.getState();
    w.enableWidget('clock');
    expect(s.widgets.getState().enabledWidgets).toEqual([]);
    w.installWidget('clock');
    w.enableWidget('clock');
    w.toggleFavorite('clock');
    w.setWidgetData('clock', { tz: 'UTC' });
    w.addBoardSlot({ slotId: 's1', widgetId: 'clock', index: 0 });
    w.addBoardSlot({ slotId: 's1', widgetId: 'other', index: 1 });
    w.uninstallWidget('clock');
    expect(s.widgets.getState()).toMatchObject({
      installedWidgets: [],
      enabledWidgets: [],
      board: [],
      favoriteWidgets: ['clock'],
      widgetData: { clock: { tz: 'UTC' } },
    });
  });

  it('drops the oldest run at the 31st and names runs by time and count', async () => {
    const { runs } = await load();
    for (let i = 0; i < 31; i++) runs.getState().recordRun({ model: 'm', prompt: `p${i}`, status: 'success', durationMs: i, at: 100 + i });
    const list = runs.getState().runs;
    expect(list).toHaveLength(30);
    expect(list[0]).toEqual({ id: 'run-130-30', model: 'm', prompt: 'p30', status: 'success', durationMs: 30, at: 130 });
    expect(list[29].prompt).toBe('p1');
    expect(Object.keys(stored('vesk-agent-runs').state)).toEqual(['runs']);
  });
});
