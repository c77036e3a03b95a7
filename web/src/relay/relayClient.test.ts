import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RelayClient, reconnectDelay, type RelayConnectOptions } from './relayClient';
import { isUuid, relaySocketUrl, toHttpBase } from './relayUrl';
import { FakeWebSocket } from './testing/fakeWebSocket';

function options(overrides: Partial<RelayConnectOptions> = {}) {
  return {
    serverUrl: 'wss://relay.test',
    token: 'tok en',
    deviceId: 'dev/1',
    onState: vi.fn(),
    onConnectionStatus: vi.fn(),
    onRelay: vi.fn(),
    onReceipt: vi.fn(),
    onDelete: vi.fn(),
    onCallSignal: vi.fn(),
    ...overrides,
  } satisfies RelayConnectOptions;
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('relay addresses', () => {
  it.each([
    ['wss://h', 'https://h', 'wss://h/ws?token=t%20k&deviceId=d%2F1'],
    ['wss://h/', 'https://h', 'wss://h/ws?token=t%20k&deviceId=d%2F1'],
    ['ws://127.0.0.1:8787///', 'http://127.0.0.1:8787', 'ws://127.0.0.1:8787/ws?token=t%20k&deviceId=d%2F1'],
    ['https://h/', 'https://h', 'wss://h/ws?token=t%20k&deviceId=d%2F1'],
  ])('%s has the HTTP base %s and opens %s', (url, base, socket) => {
    expect(toHttpBase(url)).toBe(base);
    expect(relaySocketUrl(url, 't k', 'd/1')).toBe(socket);
  });

  it.each([
    ['0f8fad5b-d9cb-469f-a165-70867728950e', true],
    ['0F8FAD5B-D9CB-169F-B165-70867728950E', true],
    ['0f8fad5b-d9cb-969f-a165-70867728950e', false], // version 9
    ['0f8fad5b-d9cb-469f-c165-70867728950e', false], // variant c
    ['local', false],
    [' 0f8fad5b-d9cb-469f-a165-70867728950e', false],
  ])('isUuid(%j) is %s', (text, expected) => {
    expect(isUuid(text)).toBe(expected);
  });
});

describe('reconnect back-off', () => {
  it.each([
    [0, 0.5, 1_000],
    [1, 0.5, 2_000],
    [5, 0.5, 30_000],
    [10, 0.5, 30_000],
    [0, 0, 500],
    [0, 0.999999, 1_500],
    [5, 0, 29_500],
    [10, 0.999999, 30_500],
  ])('attempt %i with random %f waits %i ms', (attempt, random, expected) => {
    expect(reconnectDelay(attempt, () => random)).toBe(expected);
  });

  it('reopens after an unasked close, doubling the wait, and an open resets the count', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const client = new RelayClient();
    const opts = options();
    client.connect(opts);
    const waits: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      const before = FakeWebSocket.instances.length;
      FakeWebSocket.latest().finishClose();
      const start = Date.now();
      while (FakeWebSocket.instances.length === before) vi.advanceTimersByTime(100);
      waits.push(Date.now() - start);
    }
    expect(waits).toEqual([1_000, 2_000, 4_000]);
    expect(opts.onConnectionStatus).toHaveBeenLastCalledWith('reconnecting');
    FakeWebSocket.latest().open();
    expect(client.backoffAttempt).toBe(0);
  });
});

describe('RelayClient', () => {
  it('a socket the page refuses is a failed connection: reason, reconnecting, back-off, then connected', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    let refuse = 2;
    class RefusingSocket extends FakeWebSocket {
      constructor(url: string) {
        if (refuse > 0) {
          refuse -= 1;
          throw new DOMException('The operation is insecure.', 'SecurityError');
        }
        super(url);
      }
    }
    vi.stubGlobal('WebSocket', RefusingSocket);
    const client = new RelayClient();
    const onFailure = vi.fn();
    const opts = options({ onFailure });
    expect(() => client.connect(opts)).not.toThrow();
    expect(onFailure).toHaveBeenLastCalledWith('Relay refused the connection: The operation is insecure.');
    expect(opts.onState).toHaveBeenLastCalledWith('disconnected');
    expect(opts.onConnectionStatus).toHaveBeenLastCalledWith('reconnecting');
    expect(client.send({ type: 'ping' })).toBe(false);
    vi.advanceTimersByTime(999);
    expect(onFailure).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1); // second try, refused again; the wait doubles
    expect(onFailure).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(1_999);
    expect(FakeWebSocket.instances).toHaveLength(0);
    vi.advanceTimersByTime(1);
    FakeWebSocket.latest().open();
    expect(opts.onConnectionStatus).toHaveBeenLastCalledWith('connected');
    expect(client.backoffAttempt).toBe(0);
  });

  it('a socket that closes before it opened reports why; a dropped open one and disconnect do not', () => {
    const client = new RelayClient();
    const onFailure = vi.fn();
    client.connect(options({ onFailure }));
    FakeWebSocket.latest().finishClose();
    expect(onFailure).toHaveBeenCalledWith('Could not connect to the relay.');
    vi.advanceTimersByTime(1_500);
    FakeWebSocket.latest().open();
    FakeWebSocket.latest().finishClose();
    vi.advanceTimersByTime(1_500);
    client.disconnect();
    FakeWebSocket.latest().finishClose();
    expect(onFailure).toHaveBeenCalledTimes(1);
  });

  it('on open reports connected, then re-sends every subscription and starts pinging', () => {
    const client = new RelayClient();
    const order: string[] = [];
    const opts = options({
      onState: (s) => order.push(`state:${s}`),
      onConnectionStatus: (s) => order.push(`status:${s}`),
    });
    client.subscribe('c1'); // closed: lost now, re-sent on open
    client.subscribe('c2');
    client.connect(opts);
    const ws = FakeWebSocket.latest();
    expect(ws.url).toBe('wss://relay.test/ws?token=tok%20en&deviceId=dev%2F1');
    ws.open();
    expect(order).toEqual(['state:connected', 'status:connected']);
    expect(ws.sentOf('subscribe')).toEqual([
      { type: 'subscribe', chatId: 'c1' },
      { type: 'subscribe', chatId: 'c2' },
    ]);
    vi.advanceTimersByTime(15_000);
    expect(ws.sentOf('ping')).toHaveLength(1);
    ws.receive({ type: 'pong' });
    vi.advanceTimersByTime(15_000);
    expect(ws.sentOf('ping')).toHaveLength(2);
    expect(ws.closeCalls).toBe(0);
  });

  it('a pong 5 s late closes the socket, which reconnects', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const client = new RelayClient();
    const opts = options();
    client.connect(opts);
    const ws = FakeWebSocket.latest();
    ws.open();
    vi.advanceTimersByTime(15_000 + 4_999);
    expect(ws.closeCalls).toBe(0);
    vi.advanceTimersByTime(1);
    expect(ws.closeCalls).toBe(1);
    expect(opts.onConnectionStatus).toHaveBeenLastCalledWith('reconnecting');
    ws.finishClose();
    expect(opts.onState).toHaveBeenLastCalledWith('disconnected');
    vi.advanceTimersByTime(1_000);
    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(FakeWebSocket.latest().url).toBe(ws.url);
  });

  it('asks the relay once per socket for a chat, however often the screens subscribe it', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const client = new RelayClient();
    client.connect(options());
    const first = FakeWebSocket.latest();
    first.open();
    for (let i = 0; i < 3; i += 1) client.subscribe('c1');
    client.subscribe('c2');
    expect(first.sentOf('subscribe')).toEqual([
      { type: 'subscribe', chatId: 'c1' },
      { type: 'subscribe', chatId: 'c2' },
    ]);
    // Unsubscribed, it is asked for again; a new socket asks for every chat again.
    client.unsubscribe('c2');
    client.subscribe('c2');
    expect(first.sentOf('subscribe')).toHaveLength(3);
    first.close();
    first.finishClose();
    vi.advanceTimersByTime(60_000);
    const second = FakeWebSocket.latest();
    expect(second).not.toBe(first);
    second.open();
    client.subscribe('c1');
    expect(second.sentOf('subscribe')).toEqual([
      { type: 'subscribe', chatId: 'c1' },
      { type: 'subscribe', chatId: 'c2' },
    ]);
  });

  it('a second connect leaves one socket, connected once, pinging, with no reconnect', () => {
    const client = new RelayClient();
    const first = options();
    const second = options();
    client.connect(first);
    client.connect(second);
    const [old, current] = FakeWebSocket.instances;
    expect(old.closeCalls).toBe(1);
    old.finishClose();
    current.open();
    old.receive({ type: 'relay', chatId: 'c', envelope: {} }); // a let-go socket is deaf
    expect(vi.mocked(second.onState).mock.calls).toEqual([['connected']]);
    // The replaced socket reports nothing, so it cannot mark the new session offline.
    expect(first.onState).not.toHaveBeenCalled();
    expect(first.onConnectionStatus).not.toHaveBeenCalled();
    expect(first.onRelay).not.toHaveBeenCalled();
    vi.advanceTimersByTime(60_000);
    current.receive({ type: 'pong' });
    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(current.sentOf('ping').length).toBeGreaterThan(0);
  });

  it('disconnect reports offline once and never reconnects', () => {
    const client = new RelayClient();
    const opts = options();
    client.connect(opts);
    const ws = FakeWebSocket.latest();
    ws.open();
    client.disconnect();
    ws.finishClose();
    vi.advanceTimersByTime(120_000);
    expect(vi.mocked(opts.onConnectionStatus!).mock.calls).toEqual([['connected'], ['offline']]);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(client.sendRelay('c', {} as never)).toBe(false);
  });

  it('routes frames to their callbacks and survives bad frames and failing handlers', () => {
    const client = new RelayClient();
    const onRelay = vi.fn(() => {
      throw new Error('handler broke');
    });
    const opts = options({ onRelay, onMessageRequest: vi.fn() });
    client.connect(opts);
    const ws = FakeWebSocket.latest();
    ws.open();
    const envelope = { messageId: 'm', senderId: 's', chatId: 'c', ciphertext: 'x', nonce: '', signature: '', timestamp: 1 };
    const frames = [
      { type: 'relay', chatId: 'c', envelope, senderDeviceId: 'd' },
      { type: 'receipt', chatId: 'c', messageId: 'm', status: 'read' },
      { type: 'message-delete', chatId: 'c', messageId: 'm' },
      { type: 'webrtc-signal', chatId: 'c', signal: { kind: 'offer' } },
      { type: 'message-request', from: 'x' },
      { type: 'contact-state', peer: 'x' },
      { type: 'unknown' },
    ];
    ws.receive('{broken');
    ws.receive('null');
    // Frames of the wrong shape never reach a callback.
    ws.receive({ type: 'relay', chatId: 'c', envelope: { messageId: 'm' } });
    ws.receive({ type: 'receipt', chatId: 'c', messageId: ['m'], status: 'read' });
    for (const frame of frames) ws.receive(frame);
    expect(onRelay).toHaveBeenCalledTimes(1);
    expect(onRelay).toHaveBeenCalledWith(frames[0]);
    expect(opts.onReceipt).toHaveBeenCalledTimes(1);
    expect(opts.onReceipt).toHaveBeenCalledWith(frames[1]);
    expect(opts.onDelete).toHaveBeenCalledWith(frames[2]);
    expect(opts.onCallSignal).toHaveBeenCalledWith(frames[3]);
    expect(opts.onMessageRequest).toHaveBeenCalledWith(frames[4]);
    expect(ws.closeCalls).toBe(0);
    expect(client.sendReceipt('c', 'm', 'delivered')).toBe(true);
    expect(ws.sentOf('receipt')).toEqual([{ type: 'receipt', chatId: 'c', messageId: 'm', status: 'delivered' }]);
  });
});
