import { act, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Wallet } from 'ethers';
import { authStore, chatStore, relayStore, settingsStore } from '../stores';
import { initialAuthFields } from '../stores/authStore';
import { disconnectRelay, reconnectRelay } from '../relay/relayConnection';
import { startTestRelay, type TestRelay } from '../relay/testing/liveRelay';
import { createLocalWallet } from '../wallet/localWallet';
import { installFakeShell } from '../test/fakeShell';
import { FakeWebSocket } from '../relay/testing/fakeWebSocket';
import { BROWSER_NO_WALLET_KEY, RelayBootstrap } from './RelayBootstrap';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function resetStores(overrides: Partial<ReturnType<typeof initialAuthFields>> = {}) {
  authStore.setState({ ...initialAuthFields(), ...overrides });
  relayStore.setState({ status: 'disconnected', syncCursor: null, pendingQueue: [] });
  chatStore.getState().clearAll();
}

// Generous limits: the relay is a child process and logins sign with ethers; a busy machine is slow.
vi.setConfig({ testTimeout: 60_000 });

afterEach(() => {
  disconnectRelay();
  vi.useRealTimers();
});

describe('relay session against the test relay', () => {
  let relay: TestRelay;
  beforeAll(async () => {
    relay = await startTestRelay();
  }, 60_000);
  afterAll(() => relay.stop());
  beforeEach(async () => {
    await relay.control('reset', {});
    settingsStore.getState().setRelayServerUrl(`${relay.wsUrl}/`);
  });

  const requests = async () => (await relay.control('stats')).requests as Record<string, number>;

  it('after a restart logs in once with the stored key and opens the socket with the new session', async () => {
    const key = createLocalWallet();
    resetStores({ flowState: 'authenticated', walletAddress: key.address.toLowerCase(), deviceId: 'local', userName: 'Nightjar' });
    const shell = installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    render(<RelayBootstrap />);
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');

    const auth = authStore.getState();
    expect(auth.walletAddress).toBe(key.address); // checksummed now
    expect(auth.deviceId).toMatch(UUID_V4);
    expect(auth.deviceAlias).toBe('Nightjar');
    expect(auth.sessionExpiry! - Date.now()).toBeGreaterThan(86_300_000);
    expect(shell.callsOf('load_wallet_key')).toEqual([{}]);
    const stats = await relay.control('stats');
    expect(stats.requests).toMatchObject({
      'POST /api/wallet/challenge': 1,
      'POST /api/wallet/verify': 1,
      'POST /api/devices/register': 1,
      'WS /ws': 1,
    });
    expect(stats.devices).toEqual([
      { deviceId: auth.deviceId, wallet: key.address.toLowerCase(), deviceName: 'Nightjar', platform: 'desktop', kexPublicKey: null },
    ]);
    expect(stats.sockets.map((s: { deviceId: string }) => s.deviceId)).toEqual([auth.deviceId]);
  });

  it('without a stored key makes no request and stays disconnected', async () => {
    resetStores({ flowState: 'authenticated', walletAddress: '0x52908400098527886e0f7030069857d2e4169ee7' });
    let answer: (key: null) => void = () => {};
    const answered = new Promise<null>((r) => (answer = r));
    const shell = installFakeShell({ load_wallet_key: () => answered });
    const fetched = vi.spyOn(globalThis, 'fetch');
    render(<RelayBootstrap />);
    await expect.poll(() => shell.callsOf('load_wallet_key').length, { timeout: 10_000 }).toBe(1);
    answer(null);
    await answered;
    // A request would start in the continuations of the answer, which have all run by the next task.
    await new Promise((r) => setTimeout(r, 0));
    expect(fetched).not.toHaveBeenCalled();
    fetched.mockRestore();
    expect(relayStore.getState().status).toBe('disconnected');
    expect(Object.keys(await requests()).filter((k) => !k.includes('/__control/'))).toEqual([]);
  });

  it('a refused login shows why, through every run of the effect, and is tried again until it connects', async () => {
    const key = createLocalWallet();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await relay.control('fail', { route: '/api/wallet/verify', status: 401, body: 'bad signature', count: 2 });
    resetStores({ flowState: 'authenticated', walletAddress: key.address, deviceAlias: 'desk' });
    installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    render(<RelayBootstrap />);
    const reason = 'Could not sign in to the relay: Wallet verify failed: bad signature. Trying again…';
    await expect.poll(() => relayStore.getState().failure, { timeout: 10_000 }).toBe(reason);
    expect(warn.mock.calls[0][0]).toBe('[RelayBootstrap] desktop relay session bootstrap failed');

    act(() => authStore.getState().setProfile('Renamed')); // the effect runs again: the reason stays
    expect(relayStore.getState().failure).toBe(reason);

    await expect.poll(() => relayStore.getState().status, { timeout: 20_000 }).toBe('connected');
    expect((await requests())['POST /api/wallet/verify']).toBe(3);
    expect(relayStore.getState().failure).toBeNull();
  });

  it('a lock ends the session; unlocking logs in and registers again', async () => {
    const key = createLocalWallet();
    resetStores({ flowState: 'authenticated', walletAddress: key.address });
    installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    render(<RelayBootstrap />);
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');
    const firstDevice = authStore.getState().deviceId;

    act(() => authStore.getState().lock());
    expect(relayStore.getState().status).toBe('disconnected');
    act(() => authStore.getState().setFlowState('authenticated'));
    await expect.poll(() => authStore.getState().deviceId !== firstDevice, { timeout: 10_000 }).toBe(true);
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');
    expect((await requests())['POST /api/devices/register']).toBe(2);
    expect((await relay.control('stats')).devices.map((d: { deviceName: string }) => d.deviceName)).toEqual([
      'vesk-desktop',
      'vesk-desktop',
    ]);
  });

  it('a login still running when the app locks stores nothing; unlocking logs in anew', async () => {
    const key = createLocalWallet();
    resetStores({ flowState: 'authenticated', walletAddress: key.address });
    let release: (v: string) => void = () => {};
    const held = new Promise<string>((r) => (release = r));
    const shell = installFakeShell({ load_wallet_key: () => (shell.callsOf('load_wallet_key').length === 1 ? held : key.privateKeyHex) });
    render(<RelayBootstrap />);
    await expect.poll(() => shell.callsOf('load_wallet_key').length, { timeout: 10_000 }).toBe(1);

    act(() => authStore.getState().lock());
    const fetched = vi.spyOn(globalThis, 'fetch');
    release(key.privateKeyHex);
    await held;
    // The stale attempt runs out without a request that would give it a session: one would start
    // in the continuations of the answer, which have all run by the next task.
    await new Promise((r) => setTimeout(r, 0));
    expect(fetched).not.toHaveBeenCalled();
    fetched.mockRestore();
    expect(authStore.getState()).toMatchObject({ relayToken: null, deviceId: null });

    act(() => authStore.getState().setFlowState('authenticated'));
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');
    expect(shell.callsOf('load_wallet_key')).toHaveLength(2);
    expect((await requests())['POST /api/wallet/verify']).toBe(1);
  });

  it('a held token with an alias for device id registers the device only', async () => {
    const key = createLocalWallet();
    installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    // A session whose token was issued but whose device was never registered.
    const w = new Wallet(`0x${key.privateKeyHex}`);
    const post = (path: string, body: unknown) =>
      fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
    const { message } = await post('/api/wallet/challenge', { walletAddress: w.address });
    const { token } = await post('/api/wallet/verify', { walletAddress: w.address, message, signature: await w.signMessage(message) });
    resetStores({ flowState: 'authenticated', walletAddress: w.address, relayToken: token, deviceId: 'local' });
    render(<RelayBootstrap />);
    await expect.poll(() => relayStore.getState().status, { timeout: 10_000 }).toBe('connected');
    expect(authStore.getState().relayToken).toBe(token);
    expect((await requests())['POST /api/wallet/challenge']).toBe(1);
  });
});

describe('timers', () => {
  function mockSession(expiresInMs?: number) {
    const fetchMock = vi.fn(async (url: string) => {
      const answer = url.endsWith('/challenge')
        ? { message: 'sign me' }
        : url.endsWith('/verify')
          ? { token: 'tok', ...(expiresInMs === undefined ? {} : { expiresInMs }) }
          : { deviceId: '0f8fad5b-d9cb-469f-a165-70867728950e' };
      return new Response(JSON.stringify(answer), { status: 200 });
    });
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }

  it('a verification without a lifetime gives a session of one day', async () => {
    vi.stubGlobal('WebSocket', class { close() {} });
    mockSession();
    const key = createLocalWallet();
    resetStores({ flowState: 'authenticated', walletAddress: key.address });
    installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    const before = Date.now();
    render(<RelayBootstrap />);
    await expect.poll(() => authStore.getState().relayToken, { timeout: 10_000 }).toBe('tok');
    const expiry = authStore.getState().sessionExpiry!;
    expect(expiry - before).toBeGreaterThanOrEqual(86_400_000);
    expect(expiry - Date.now()).toBeLessThanOrEqual(86_400_000);
    vi.unstubAllGlobals();
  });

  it('a relay that does not answer the login is asked again after 1 s, then 2 s, and at once on Go Online', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('WebSocket', FakeWebSocket);
    FakeWebSocket.reset();
    vi.spyOn(Math, 'random').mockReturnValue(0.5); // no jitter
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fetchMock = mockSession();
    const answer = fetchMock.getMockImplementation()!;
    let up = false;
    fetchMock.mockImplementation(async (url: string) => {
      if (!up) throw new TypeError('Failed to fetch');
      return answer(url);
    });
    const challenges = () => fetchMock.mock.calls.filter(([url]) => String(url).endsWith('/challenge')).length;
    const key = createLocalWallet();
    resetStores({ flowState: 'authenticated', walletAddress: key.address });
    installFakeShell({ load_wallet_key: { value: key.privateKeyHex } });
    settingsStore.getState().setRelayServerUrl('wss://relay.test');
    render(<RelayBootstrap />);
    await vi.waitFor(() =>
      expect(relayStore.getState().failure).toBe('Could not sign in to the relay: the relay at https://relay.test did not answer. Trying again…'),
    );
    const advance = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));
    await advance(900);
    expect(challenges()).toBe(1);
    await advance(200);
    expect(challenges()).toBe(2);
    await advance(1_800);
    expect(challenges()).toBe(2);

    up = true;
    act(() => reconnectRelay()); // "Go Online"
    // Only the login's own steps run from here, no clock: the retry of the back-off is not due.
    for (let step = 0; step < 500 && !authStore.getState().relayToken; step += 1) await advance(0);
    expect(authStore.getState().relayToken).toBe('tok');
    expect(challenges()).toBe(3);
    act(() => FakeWebSocket.latest().open());
    expect(relayStore.getState()).toMatchObject({ status: 'connected', failure: null });
    await advance(10_000);
    expect(challenges()).toBe(3);
    vi.unstubAllGlobals();
  });

  it('syncs every 20 s while connected and subscribes chats as they appear', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('WebSocket', FakeWebSocket);
    FakeWebSocket.reset();
    const syncs: string[] = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string) => (syncs.push(url), new Response('{"cursor":1}'))));
    resetStores({
      flowState: 'authenticated',
      walletAddress: '0x52908400098527886e0f7030069857d2e4169ee7',
      relayToken: 'tok',
      deviceId: '0f8fad5b-d9cb-469f-a165-70867728950e',
    });
    settingsStore.getState().setRelayServerUrl('wss://relay.test');
    render(<RelayBootstrap />);
    const ws = FakeWebSocket.latest();
    ws.answerPings = true;
    act(() => ws.open());
    expect(syncs).toHaveLength(1); // the sync on open
    await act(async () => vi.advanceTimersByTimeAsync(40_000));
    expect(syncs).toHaveLength(3);
    act(() => chatStore.getState().upsertChat({ id: 'chat-new', name: 'New', chatType: 'direct', pinned: false }));
    expect(ws.sentOf('subscribe')).toContainEqual({ type: 'subscribe', chatId: 'chat-new' });
    act(() => ws.finishClose());
    await act(async () => vi.advanceTimersByTimeAsync(19_000)); // reconnect pending, no sync timer
    expect(syncs).toHaveLength(3);
    vi.unstubAllGlobals();
  });
});

describe('in a browser', () => {
  it('a session whose wallet key the reload lost says why it is off the relay, and asks nothing', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    resetStores({ flowState: 'authenticated', walletAddress: '0x52908400098527886e0f7030069857d2e4169ee7' });
    render(<RelayBootstrap />);
    await expect.poll(() => relayStore.getState().failure, { timeout: 10_000 }).toBe(BROWSER_NO_WALLET_KEY);
    expect(relayStore.getState().status).toBe('disconnected');
    act(() => authStore.getState().setProfile('Renamed'));
    expect(relayStore.getState().failure).toBe(BROWSER_NO_WALLET_KEY);
    expect(fetchMock).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
