import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { useAuthStore } from '../../stores/authStore';
import { useRelayStore } from '../../stores/relayStore';
import { installFakeFetch } from '../../test/fakeFetch';
import CallReadiness, { checkIce, ICE_LIMIT_MS, readiness, relayHttpOrigin, shorten, type IceResult, type MediaResult, type ReadinessFacts } from './CallReadiness';
import QuorinReadiness from './QuorinReadiness';

afterEach(() => {
  vi.unstubAllGlobals();
  useAuthStore.setState(useAuthStore.getInitialState());
  useRelayStore.setState(useRelayStore.getInitialState());
});

const defaultHttp = DEFAULT_RELAY_URL.replace(/^ws/, 'http');

describe('CallReadiness', () => {
  it.each([
    ['wss://relay.example.org/', 'https://relay.example.org'],
    ['WS://127.0.0.1:8787//', 'http://127.0.0.1:8787'],
    ['  ws://h:1  ', 'http://h:1'],
    ['   ', defaultHttp],
    [null, defaultHttp],
    ['https://already.http', 'https://already.http'],
  ])('the relay %j has the origin %s', (url, origin) => {
    expect(relayHttpOrigin(url)).toBe(origin);
  });

  it.each([
    [null, 'Missing'],
    ['a'.repeat(13), 'a'.repeat(13)],
    ['abcdefghijklmn', 'abcdef...klmn'],
    ['0x52908400098527886E0F7030069857D2E4169EE7', '0x5290...9EE7'],
  ])('%j is shown as %s', (text, short) => {
    expect(shorten(text)).toBe(short);
  });

  const ice = (over: Partial<IceResult> = {}): IceResult => ({ at: 1, error: null, source: 's', turnEnabled: true, servers: 2, ttlSeconds: 60, warning: null, ...over });
  const media = (over: Partial<MediaResult> = {}): MediaResult => ({ at: 1, audioInputs: 1, videoInputs: 1, mic: 'granted', camera: 'granted', error: null, ...over });
  const ready: ReadinessFacts = {
    walletAddress: '0xabc',
    relayToken: 't',
    sessionExpiry: null,
    deviceId: '6f1c9a2e-4b7d-4c1a-9e3f-2a5b8c7d0e1f',
    relayStatus: 'connected',
    queueFailed: false,
    ice: ice(),
    media: media(),
    checking: false,
  };
  it.each<[string, Partial<ReadinessFacts>, string]>([
    ['all good', {}, 'Ready'],
    ['a first check running', { checking: true, ice: null, media: null, walletAddress: null }, 'Checking'],
    ['a later check running', { checking: true }, 'Ready'],
    ['no wallet, before everything else', { walletAddress: null, deviceId: 'laptop', relayStatus: 'disconnected' }, 'Auth needed'],
    ['an expired session', { sessionExpiry: Date.now() - 1 }, 'Auth needed'],
    ['a device alias', { deviceId: 'my-laptop', relayStatus: 'disconnected' }, 'Device needed'],
    ['a UUID of version 0', { deviceId: '6f1c9a2e-4b7d-0c1a-9e3f-2a5b8c7d0e1f' }, 'Device needed'],
    ['a UUID with variant c', { deviceId: '6f1c9a2e-4b7d-4c1a-ce3f-2a5b8c7d0e1f' }, 'Device needed'],
    ['an upper-case UUID', { deviceId: '6F1C9A2E-4B7D-4C1A-9E3F-2A5B8C7D0E1F' }, 'Ready'],
    ['the relay reconnecting', { relayStatus: 'reconnecting', ice: ice({ servers: 0 }) }, 'Relay offline'],
    ['no ICE servers', { ice: ice({ servers: 0 }), media: media({ audioInputs: 0, mic: 'denied' }) }, 'ICE blocked'],
    ['an ICE error', { ice: ice({ error: 'ICE 401' }) }, 'ICE blocked'],
    ['no microphone', { media: media({ audioInputs: 0, mic: 'prompt' }) }, 'Mic missing'],
    ['a granted microphone with no input listed', { media: media({ audioInputs: 0 }) }, 'Ready'],
    ['STUN only', { ice: ice({ turnEnabled: false, servers: 1 }) }, 'Partial'],
    ['no camera', { media: media({ videoInputs: 0, camera: 'denied' }) }, 'Partial'],
    ['a failed queue item', { queueFailed: true }, 'Partial'],
  ])('%s gives "%s"', (_name, over, badge) => {
    expect(readiness({ ...ready, ...over }).badge).toBe(badge);
  });

  it('without a relay token reads "Auth needed" and "Missing relay token", and asks nothing', async () => {
    const fake = installFakeFetch({});
    render(<CallReadiness id="call-readiness" size="medium" />);
    await screen.findByText('Missing relay token');
    expect(document.querySelector('[data-badge]')).toHaveTextContent('Auth needed');
    expect(document.querySelector('[data-row="Device"] [data-value]')).toHaveTextContent('Register device');
    expect(document.querySelector('[data-row="Mic"] [data-value]')).toHaveTextContent('0 inputs / unsupported');
    expect(document.querySelector('[data-warning]')).toHaveTextContent('Media devices unavailable');
    expect(document.querySelector('[data-origin]')).toHaveTextContent(defaultHttp);
    expect(fake.calls).toEqual([]);
  });

  it('asks the relay with the token and shows a short wallet and device', async () => {
    useAuthStore.setState({ walletAddress: '0x52908400098527886E0F7030069857D2E4169EE7', relayToken: 'tok', deviceId: '6f1c9a2e-4b7d-4c1a-9e3f-2a5b8c7d0e1f' });
    useRelayStore.setState({ status: 'connected', serverUrl: 'ws://127.0.0.1:8787' });
    const seen: RequestInit[] = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
      seen.push({ ...init, body: url });
      return new Response(JSON.stringify({ iceServers: [{ urls: 'stun:127.0.0.1:3478' }], source: 'test', turnEnabled: false, ttlSeconds: 60, warning: null }));
    }));
    render(<CallReadiness id="call-readiness" size="small" />);
    expect(await screen.findByText('STUN 1')).toBeInTheDocument();
    expect(seen[0]).toMatchObject({ body: 'http://127.0.0.1:8787/api/webrtc/ice-servers', headers: { Authorization: 'Bearer tok' } });
    expect(screen.getByText('0x5290...9EE7')).toBeInTheDocument();
    expect(screen.getByText('6f1c9a...0e1f')).toBeInTheDocument();
    expect(document.querySelectorAll('[data-row]')).toHaveLength(4);
  });

  it('checks again at once when the session arrives after the first check', async () => {
    useAuthStore.setState({ walletAddress: '0x52908400098527886E0F7030069857D2E4169EE7', deviceId: '6f1c9a2e-4b7d-4c1a-9e3f-2a5b8c7d0e1f' });
    useRelayStore.setState({ status: 'connected', serverUrl: 'ws://127.0.0.1:8787' });
    const asked = vi.fn(async () => new Response(JSON.stringify({ iceServers: [], source: 'test', turnEnabled: false, ttlSeconds: 60, warning: null })));
    vi.stubGlobal('fetch', asked);
    render(<CallReadiness id="call-readiness" size="small" />);
    await screen.findByText('Missing relay token');
    act(() => useAuthStore.setState({ relayToken: 'tok' }));
    expect(await screen.findByText('No servers')).toBeInTheDocument();
    expect(document.querySelector('[data-badge]')).toHaveTextContent('ICE blocked');
    expect(asked).toHaveBeenCalledTimes(1);
  });
});

describe('CallReadiness ICE check on a relay that never answers', () => {
  it('gives up at its limit with the timeout as its error, well before the next check', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', (_: string, init?: RequestInit) => new Promise((_ok, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal?.reason))));
    try {
      const result = checkIce('https://relay.example', 'token');
      await vi.advanceTimersByTimeAsync(ICE_LIMIT_MS);
      expect(await result).toMatchObject({ error: 'The request timed out', servers: 0 });
      expect(ICE_LIMIT_MS).toBeLessThan(30_000);
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });
});

describe('QuorinReadiness', () => {
  it.each([
    ['small', 3, '+4 primitive checks summarized above'],
    ['medium', 4, '+3 primitive checks summarized above'],
    ['large', 7, null],
  ] as const)('at %s shows %i capability rows', (size, rows, more) => {
    render(<QuorinReadiness id="quorin-readiness" size={size} />);
    expect(document.querySelector('[data-summary]')).toHaveTextContent('3/7 caps · 0/7 actions');
    expect(document.querySelector('[data-gate]')).toHaveTextContent('Protocol launch gate blocked4 capability gaps · 7 action gaps.');
    expect(document.querySelectorAll('[data-capability]')).toHaveLength(rows);
    expect(document.querySelector('[data-more]')?.textContent ?? null).toBe(more);
    if (size === 'medium') {
      expect(document.querySelector('[data-action-gaps]')).toHaveTextContent('action gaps: wallet-chat-message, message-receipt, attachment-envelope +4');
      expect(screen.getByText('Hybrid X3dh Bridge')).toBeInTheDocument();
      expect(screen.getByText('Quorin SDK Hybrid X3DH/PQ bridge is not linked.')).toBeInTheDocument();
    }
    if (size === 'small') expect(document.querySelector('[data-action-gaps]')).toBeNull();
    if (size === 'large') expect(screen.getByText('Mailbox Derivation').nextSibling).toHaveTextContent('ready');
    expect(screen.getByText('checked Now')).toBeInTheDocument();
  });
});
