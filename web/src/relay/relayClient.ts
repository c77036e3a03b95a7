// One WebSocket to the relay, reopened with back-off when it drops and kept alive by pings.
import type { MessageEnvelope } from './envelope';
import { isObject, readCallSignal, readDelete, readReceipt, readRelayRecord } from './frames';
import { relaySocketUrl } from './relayUrl';
import { errorText } from '../text/errorText';

export const RECONNECT_BASE_MS = 1_000;
export const RECONNECT_CAP_MS = 30_000;
export const RECONNECT_JITTER_MS = 500;
export const PING_INTERVAL_MS = 15_000;
export const PONG_TIMEOUT_MS = 5_000;

export type ReceiptStatus = 'delivered' | 'read';

export interface RelayFrame {
  type: 'relay';
  chatId: string;
  envelope: MessageEnvelope;
  senderDeviceId?: string | null;
}
export interface ReceiptFrame {
  type: 'receipt';
  chatId: string;
  messageId: string;
  status: string;
}
export interface DeleteFrame {
  type: 'message-delete';
  chatId: string;
  messageId: string;
}
export interface CallSignalFrame {
  type: 'webrtc-signal';
  chatId: string;
  signal: unknown;
}
type InboundFrame = { type?: unknown; [key: string]: unknown };

export interface RelayConnectOptions {
  serverUrl: string;
  token: string;
  deviceId: string;
  onState: (state: 'connected' | 'disconnected') => void;
  onConnectionStatus?: (status: 'connected' | 'reconnecting' | 'offline') => void;
  onRelay: (frame: RelayFrame) => void;
  onReceipt: (frame: ReceiptFrame) => void;
  onDelete: (frame: DeleteFrame) => void;
  onCallSignal: (frame: CallSignalFrame) => void;
  onMessageRequest?: (frame: InboundFrame) => void;
  onContactState?: (frame: InboundFrame) => void;
  /** Each pong, with the number of pongs this socket has had: the relay has read every frame sent before that many pings. */
  onPong?: (pongs: number) => void;
  /** Why a socket failed to connect, for the settings to show; a later open makes it stale. */
  onFailure?: (reason: string) => void;
}

/** Delay before reconnect attempt `attempt`: 1 s doubling to a 30 s cap, +/- 500 ms, never negative. */
export function reconnectDelay(attempt: number, random: () => number = Math.random): number {
  const base = Math.min(RECONNECT_BASE_MS * 2 ** attempt, RECONNECT_CAP_MS);
  const jitter = Math.round((random() * 2 - 1) * RECONNECT_JITTER_MS);
  return Math.max(0, base + jitter);
}

type Timer = ReturnType<typeof setTimeout>;

export class RelayClient {
  private ws: WebSocket | null = null;
  // A socket that `disconnect` let go: its close still reports "offline", once.
  private released: WebSocket | null = null;
  private reconnectTimer: Timer | null = null;
  private pingTimer: Timer | null = null;
  private pongTimer: Timer | null = null;
  readonly subs = new Set<string>();
  // The chats already subscribed on the open socket: the relay keeps a subscription for the
  // socket's life, and the screens ask again whenever the chat list changes, on every message.
  private subscribedOn: WebSocket | null = null;
  private sentSubs = new Set<string>();
  backoffAttempt = 0;
  private awaitingPong = false;
  private intentionalClose = false;
  /** Pings sent and pongs had on the current socket; the relay answers pings in order. */
  pingsSent = 0;
  private pongsReceived = 0;

  connect(opts: RelayConnectOptions): void {
    this.disconnect();
    this.released = null;
    this.intentionalClose = false;
    this.backoffAttempt = 0;
    this.openSocket(opts);
  }

  openSocket(opts: RelayConnectOptions): void {
    this.clearTimers();
    let ws: WebSocket;
    try {
      ws = new WebSocket(relaySocketUrl(opts.serverUrl, opts.token, opts.deviceId));
    } catch (error) {
      // The page may refuse a socket outright (its content policy, a malformed address): that
      // is a failed connection like any other, retried with back-off, never a thrown error.
      this.ws = null;
      opts.onFailure?.(`Relay refused the connection: ${errorText(error) || 'no reason given'}`);
      opts.onState('disconnected');
      opts.onConnectionStatus?.('reconnecting');
      this.scheduleReconnect(opts);
      return;
    }
    this.ws = ws;
    let opened = false;
    this.pingsSent = 0;
    this.pongsReceived = 0;
    ws.onopen = () => {
      if (this.ws !== ws) return;
      opened = true;
      this.backoffAttempt = 0;
      this.awaitingPong = false;
      opts.onState('connected');
      opts.onConnectionStatus?.('connected');
      // The callbacks above may have replaced or dropped this socket.
      if (this.ws !== ws) return;
      for (const chatId of this.subs) this.sendSubscribe(chatId);
      this.startPingLoop(opts);
    };
    ws.onmessage = (event: MessageEvent) => {
      if (this.ws !== ws) return;
      this.dispatch(opts, event.data);
    };
    ws.onclose = () => {
      if (!opened && this.ws === ws && !this.intentionalClose) opts.onFailure?.('Could not connect to the relay.');
      this.onSocketClosed(ws, opts);
    };
    ws.onerror = () => {
      // The close event follows; nothing to do here.
    };
  }

  private onSocketClosed(ws: WebSocket, opts: RelayConnectOptions): void {
    if (this.released === ws) {
      this.released = null;
      opts.onState('disconnected');
      opts.onConnectionStatus?.('offline');
      return;
    }
    if (this.ws !== ws) return;
    this.clearTimers();
    this.ws = null;
    opts.onState('disconnected');
    if (this.intentionalClose) {
      opts.onConnectionStatus?.('offline');
    } else {
      opts.onConnectionStatus?.('reconnecting');
      this.scheduleReconnect(opts);
    }
  }

  private dispatch(opts: RelayConnectOptions, data: unknown): void {
    try {
      const frame: unknown = JSON.parse(String(data));
      if (!isObject(frame)) return;
      // Each kind is read into its own shape first; a frame of the wrong shape is dropped.
      switch (frame.type) {
        case 'pong':
          this.awaitingPong = false;
          if (this.pongTimer) clearTimeout(this.pongTimer);
          this.pongTimer = null;
          this.pongsReceived += 1;
          opts.onPong?.(this.pongsReceived);
          return;
        case 'relay': {
          const record = readRelayRecord(frame);
          if (record) opts.onRelay({ type: 'relay', ...record });
          return;
        }
        case 'receipt': {
          const receipt = readReceipt(frame);
          if (receipt) opts.onReceipt({ type: 'receipt', ...receipt });
          return;
        }
        case 'message-delete': {
          const gone = readDelete(frame);
          if (gone) opts.onDelete({ type: 'message-delete', ...gone });
          return;
        }
        case 'webrtc-signal': {
          const signal = readCallSignal(frame);
          if (signal) opts.onCallSignal({ type: 'webrtc-signal', ...signal });
          return;
        }
        case 'message-request':
          return opts.onMessageRequest?.(frame);
        case 'contact-state':
          return opts.onContactState?.(frame);
        default:
          return;
      }
    } catch {
      // One bad frame, or a failing handler, must not take the socket down.
    }
  }

  subscribe(chatId: string): void {
    this.subs.add(chatId);
    if (this.subscribedOn !== null && this.subscribedOn === this.ws && this.sentSubs.has(chatId)) return;
    this.sendSubscribe(chatId);
  }

  unsubscribe(chatId: string): void {
    this.subs.delete(chatId);
    this.sentSubs.delete(chatId);
    this.send({ type: 'unsubscribe', chatId });
  }

  private sendSubscribe(chatId: string): void {
    if (!this.send({ type: 'subscribe', chatId })) return;
    if (this.subscribedOn !== this.ws) {
      this.subscribedOn = this.ws;
      this.sentSubs = new Set();
    }
    this.sentSubs.add(chatId);
  }

  sendRelay(chatId: string, envelope: MessageEnvelope): boolean {
    return this.send({ type: 'relay', chatId, envelope });
  }

  sendReceipt(chatId: string, messageId: string, status: ReceiptStatus): boolean {
    return this.send({ type: 'receipt', chatId, messageId, status });
  }

  sendCallSignal(chatId: string, signal: unknown): void {
    this.send({ type: 'webrtc-signal', chatId, signal });
  }

  disconnect(): void {
    this.intentionalClose = true;
    this.clearTimers();
    const ws = this.ws;
    this.ws = null;
    if (ws) {
      this.released = ws;
      ws.close();
    }
  }

  clearTimers(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    if (this.pingTimer) clearTimeout(this.pingTimer);
    if (this.pongTimer) clearTimeout(this.pongTimer);
    this.reconnectTimer = this.pingTimer = this.pongTimer = null;
  }

  /** Sends now or not at all: the pending queue is the only retry. */
  send(frame: Record<string, unknown>): boolean {
    const ws = this.ws;
    if (!ws || ws.readyState !== WebSocket.OPEN) return false;
    ws.send(JSON.stringify(frame));
    if (frame.type === 'ping') this.pingsSent += 1;
    return true;
  }

  /** A ping whose pong proves the relay read what went before it; answers its number, or 0 when closed. */
  ping(): number {
    return this.send({ type: 'ping' }) ? this.pingsSent : 0;
  }

  startPingLoop(opts: RelayConnectOptions): void {
    const ws = this.ws;
    this.pingTimer = setTimeout(() => {
      this.pingTimer = null;
      if (!ws || this.ws !== ws || ws.readyState !== WebSocket.OPEN) return;
      this.awaitingPong = true;
      this.send({ type: 'ping' });
      if (this.pongTimer) clearTimeout(this.pongTimer);
      this.pongTimer = setTimeout(() => {
        this.pongTimer = null;
        if (!this.awaitingPong || !this.ws) return;
        opts.onConnectionStatus?.('reconnecting');
        this.ws.close(); // its close schedules the reconnect
      }, PONG_TIMEOUT_MS);
      this.startPingLoop(opts);
    }, PING_INTERVAL_MS);
  }

  scheduleReconnect(opts: RelayConnectOptions): void {
    const delay = reconnectDelay(this.backoffAttempt);
    this.backoffAttempt += 1;
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.openSocket(opts);
    }, delay);
  }

}
