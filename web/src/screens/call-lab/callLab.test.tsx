import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NavContext, initialNav, type Nav } from '../../frame/nav';
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { relayStore, settingsStore } from '../../stores';
import { installFakeShell } from '../../test/fakeShell';
import { CallLabScreen } from './CallLabScreen';
import { checkedAge, cleanRoom, labLink, probeRelay, toCallLabBase } from './callLab';

const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status, headers: { 'Content-Type': 'application/json' } });
const html = (status = 200) => new Response('<p>lab</p>', { status, headers: { 'Content-Type': 'text/html' } });

describe('call-lab addresses', () => {
  it.each([
    ['wss with a trailing slash', 'wss://relay.example:8443/', null, 'https://relay.example:8443'],
    ['ws', 'ws://127.0.0.1:8787', null, 'http://127.0.0.1:8787'],
    ['no scheme', 'relay.local:9000', null, 'http://relay.local:9000'],
    ['blank', '   ', null, toCallLabBase(DEFAULT_RELAY_URL, null)],
    ['none: the live connection', null, 'wss://live.example/', 'https://live.example'],
  ])('base from %s', (_n, settings, live, base) => expect(toCallLabBase(settings, live)).toBe(base));

  it.each([
    ['my room/1', 'my-room-1'],
    ['  ', 'vesk-call-lab'],
    ['a'.repeat(100), 'a'.repeat(80)],
    ['ok.name_1:x-y', 'ok.name_1:x-y'],
  ])('room %j becomes %j', (room, cleaned) => expect(cleanRoom(room)).toBe(cleaned));

  it('puts the four keys in order and refuses a base that is no URL', () => {
    expect(labLink('http://h:1', 'r 1', 'ios', 'voice', 'light')).toBe('http://h:1/call-lab?room=r+1&role=ios&mode=voice&theme=light');
    expect(() => labLink('http://a b', 'r', 'mac', 'video', 'dark')).toThrow();
  });

  it.each([[null, 'pending'], [0, 'now'], [-4_000, 'now'], [-12_000, '12s'], [-150_000, '3m']])('age of %s', (ago, text) =>
    expect(checkedAge(ago === null ? null : 1_000_000 + ago, 1_000_000)).toBe(text),
  );
});

describe('probeRelay', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['both ready', () => json({ ok: true }), () => html(), { health: 'ready', route: 'ready', error: null }],
    ['health not ok', () => json({ ok: false }), () => html(), { health: 'blocked', route: 'ready', error: 'HTTP 200/200' }],
    ['no lab page', () => json({ ok: true }), () => html(404), { health: 'ready', route: 'blocked', error: 'HTTP 200/404' }],
    ['an unreadable health body', () => new Response('nope'), () => html(), { health: 'blocked', route: 'ready', error: 'HTTP 200/200' }],
    ['a refused connection', () => Promise.reject(new TypeError('Failed to fetch')), () => html(), { health: 'blocked', route: 'blocked', error: 'Failed to fetch', latencyMs: null }],
  ])('%s', async (_n, health, page, expected) => {
    const fetchImpl = vi.fn((url: string) => (url.endsWith('/health') ? health() : page())) as unknown as typeof fetch;
    const probe = await probeRelay('http://relay', fetchImpl);
    expect(probe).toMatchObject(expected);
    expect(typeof probe.checkedAt).toBe('number');
  });

  it('gives up after 4 s', async () => {
    vi.useFakeTimers();
    const hang = (_url: string, init?: RequestInit) =>
      new Promise<Response>((_ok, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal!.reason)));
    const pending = probeRelay('http://relay', hang as unknown as typeof fetch);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(await pending).toMatchObject({ health: 'blocked', route: 'blocked', error: 'Call Lab probe timed out after 4s' });
  });
});

describe('CallLabScreen', () => {
  const nav = (): Nav => ({ ...initialNav(), navigate: vi.fn(), navigateChat: vi.fn(), navigateHub: vi.fn(), navigateSettings: vi.fn() });
  let fetchMock: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    fetchMock = vi.fn((url: string) => Promise.resolve(url.endsWith('/health') ? json({ ok: true }) : html()));
    vi.stubGlobal('fetch', fetchMock);
    settingsStore.setState({ relayServerUrl: 'ws://127.0.0.1:8787' });
    relayStore.setState({ serverUrl: null });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  function open(n = nav()) {
    const view = render(
      <NavContext.Provider value={n}>
        <CallLabScreen />
      </NavContext.Provider>,
    );
    return { n, view };
  }

  it('shows the links, the pills after the probe, and the peer for the other role', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { n } = open();
    expect(screen.getByTitle('VESK Call Lab')).toHaveAttribute(
      'src',
      'http://127.0.0.1:8787/call-lab?room=vesk-call-lab&role=mac&mode=video&theme=dark',
    );
    expect(screen.getByTitle('VESK Call Lab')).toHaveAttribute('referrerpolicy', 'no-referrer');
    await screen.findByText(/^live /);
    expect(screen.getByTestId('call-lab-pill-relay')).toHaveAttribute('data-tone', 'ready');
    expect(screen.getByTestId('call-lab-pill-relay')).toHaveTextContent(/\d+ms/);

    fireEvent.change(screen.getByLabelText('Call lab role'), { target: { value: 'ios' } });
    const peer = screen.getByRole('button', { name: 'Copy peer mac Call Lab link' });
    expect(peer).toHaveAttribute('data-peer-url', 'http://127.0.0.1:8787/call-lab?room=vesk-call-lab&role=mac&mode=video&theme=dark');
    await act(async () => fireEvent.click(peer));
    expect(writeText).toHaveBeenCalledWith(peer.getAttribute('data-peer-url'));
    expect(screen.getByRole('status')).toHaveTextContent('MAC link copied');

    fireEvent.click(screen.getByRole('button', { name: 'Back to Hub' }));
    expect(n.navigateHub).toHaveBeenCalledWith('home');
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
  });

  it('probes every 15 s, never twice at once, and stops when closed', async () => {
    vi.useFakeTimers();
    // A relay that never answers: only the probe's own time limit ends the request.
    fetchMock.mockImplementation(
      (_url: string, init?: RequestInit) =>
        new Promise<Response>((_ok, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal!.reason))),
    );
    const { view } = open();
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(fetchMock).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole('button', { name: 'Reload' })); // the first probe is still out
    expect(fetchMock).toHaveBeenCalledTimes(2);
    await act(async () => vi.advanceTimersByTimeAsync(3_000)); // given up at 4 s
    expect(screen.getByTestId('call-lab-pill-relay')).toHaveTextContent('Call Lab probe timed out after 4s');
    expect(screen.getByTestId('call-lab-pill-relay')).toHaveAttribute('data-tone', 'blocked');
    await act(async () => vi.advanceTimersByTimeAsync(11_000)); // the 15 s tick
    expect(fetchMock).toHaveBeenCalledTimes(4);
    view.unmount();
    await act(async () => vi.advanceTimersByTimeAsync(60_000));
    expect(fetchMock).toHaveBeenCalledTimes(4);
  });

  it('shows why Open failed', async () => {
    installFakeShell({ open_external_url: { error: 'Only http(s) URLs are allowed' } });
    open();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open' })));
    expect(screen.getByRole('alert')).toHaveTextContent('Only http(s) URLs are allowed');
  });

  it('Reload makes the frame anew and probes again', async () => {
    open();
    await screen.findByText(/^live /);
    const before = screen.getByTitle('VESK Call Lab');
    fireEvent.load(before);
    expect(screen.getByTestId('call-lab-pill-frame')).toHaveTextContent('loaded');
    fireEvent.click(screen.getByRole('button', { name: 'Reload' }));
    expect(screen.getByTitle('VESK Call Lab')).not.toBe(before);
    expect(screen.getByTestId('call-lab-pill-frame')).toHaveTextContent('loading');
    await vi.waitFor(() => expect(fetchMock.mock.calls.length).toBe(4));
  });
});
