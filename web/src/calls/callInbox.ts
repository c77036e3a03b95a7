// Calls that ring while their chat's thread is not on screen. The thread's own call session
// hears only its chat; a ring for any other chat is held here (with the offer and the caller's
// early candidates) so that opening the chat shows the call as incoming and can still answer
// it. A held ring stops by itself after the ring time, as a missed call, even when the
// caller's hang-up never arrived. A page that cannot take calls holds none: every ring there is
// declined at once, in whichever chat, so the caller hears why instead of ringing on.
import type { CallSignalFrame } from '../relay/relayClient';
import { readCallSignal, type CallMode, type CallSignal } from './callSignal';

/** How long a call rings before it counts as missed (and the caller gives up). */
export const RING_TIMEOUT_MS = 45_000;

export interface HeldCall {
  chatId: string;
  callId: string;
  mode: CallMode;
  /** "ring", "offer" and "ice" signals of the call, in arrival order. */
  signals: CallSignal[];
  /** When its first signal arrived here (this page's clock). */
  since: number;
}

export type InboxEvent =
  | { kind: 'ringing'; call: HeldCall }
  /** It stopped before anyone opened its chat: hung up, refused, or rang out. */
  | { kind: 'missed'; call: HeldCall }
  /** Its chat was opened; the thread has it now. */
  | { kind: 'taken'; call: HeldCall }
  /** This page cannot take calls: the call is to be refused with that reason. */
  | { kind: 'declined'; call: HeldCall };

export interface InboxContext {
  /** This device's relay id: its own signals echoed back are not calls. */
  ownDeviceId: string | null;
  /** The chat whose thread is on screen: its signals are the thread's. */
  onScreenChatId: string | null;
  /** Whether this page can answer a call at all (it has a WebRTC peer connection). */
  canTake?: boolean;
}

const OVER_KEPT = 64;

export class CallInbox {
  private readonly held = new Map<string, HeldCall & { timer: ReturnType<typeof setTimeout> }>();
  // Calls ended or refused here or in a thread: a late offer of one must not ring again.
  private readonly over: string[] = [];
  private readonly listeners = new Set<(event: InboxEvent) => void>();

  subscribe(listener: (event: InboxEvent) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private tell(event: InboxEvent): void {
    for (const listener of [...this.listeners]) listener(event);
  }

  /** The held call of a chat, if one rings there now. */
  ringing(chatId: string): HeldCall | null {
    return this.held.get(chatId) ?? null;
  }

  /** A "webrtc-signal" frame from the relay. */
  receive(frame: CallSignalFrame, context: InboxContext): void {
    const signal = readCallSignal(frame.signal);
    if (!signal || signal.chatId !== frame.chatId) return;
    if (context.ownDeviceId && signal.fromDeviceId === context.ownDeviceId) return;
    if (context.canTake === false) {
      if ((signal.event === 'ring' || signal.event === 'offer') && !this.over.includes(signal.callId)) {
        this.markOver(signal.callId);
        this.tell({ kind: 'declined', call: { chatId: signal.chatId, callId: signal.callId, mode: signal.mode, signals: [signal], since: Date.now() } });
      }
      return;
    }
    if (signal.chatId === context.onScreenChatId) return;
    const current = this.held.get(signal.chatId);
    if (signal.event === 'ring' || signal.event === 'offer') {
      if (this.over.includes(signal.callId)) return;
      if (current && current.callId === signal.callId) {
        current.signals.push(signal);
        return;
      }
      if (current) this.drop(current.chatId, 'missed');
      const call = { chatId: signal.chatId, callId: signal.callId, mode: signal.mode, signals: [signal], since: Date.now() };
      const timer = setTimeout(() => this.expire(call.chatId, call.callId), RING_TIMEOUT_MS);
      this.held.set(call.chatId, { ...call, timer });
      this.tell({ kind: 'ringing', call: this.copy(call) });
      return;
    }
    if (!current || current.callId !== signal.callId) return;
    if (signal.event === 'ice') current.signals.push(signal);
    else if (signal.event === 'hangup' || signal.event === 'reject') {
      this.markOver(signal.callId);
      this.drop(signal.chatId, 'missed');
    }
  }

  /** The chat's thread came on screen: its held call, if any, is handed over and no longer held. */
  take(chatId: string): HeldCall | null {
    const call = this.held.get(chatId);
    if (!call) return null;
    return this.drop(chatId, 'taken');
  }

  /** A call that ended elsewhere (in a thread): it never rings here again. */
  markOver(callId: string): void {
    if (this.over.includes(callId)) return;
    this.over.push(callId);
    if (this.over.length > OVER_KEPT) this.over.shift();
  }

  /** Forget every held call without telling anyone (sign-out, lock). */
  clear(): void {
    for (const call of this.held.values()) clearTimeout(call.timer);
    this.held.clear();
    this.over.length = 0;
  }

  private expire(chatId: string, callId: string): void {
    if (this.held.get(chatId)?.callId !== callId) return;
    this.markOver(callId);
    this.drop(chatId, 'missed');
  }

  private drop(chatId: string, kind: 'missed' | 'taken'): HeldCall | null {
    const call = this.held.get(chatId);
    if (!call) return null;
    clearTimeout(call.timer);
    this.held.delete(chatId);
    const copy = this.copy(call);
    this.tell({ kind, call: copy });
    return copy;
  }

  private copy(call: HeldCall): HeldCall {
    return { chatId: call.chatId, callId: call.callId, mode: call.mode, signals: [...call.signals], since: call.since };
  }
}

/** The page's one inbox, fed by the frame while the main layout shows. */
export const callInbox = new CallInbox();
