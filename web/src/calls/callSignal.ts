// The signals of one call as they travel in "webrtc-signal" frames, and the reader that checks
// a received one before the call code looks at it.

export type CallMode = 'voice' | 'video';
export type CallEvent = 'ring' | 'offer' | 'answer' | 'ice' | 'hangup' | 'reject';

export interface CallCandidate {
  candidate: string;
  sdpMid: string | null;
  sdpMLineIndex: number | null;
  usernameFragment: string | null;
}

export interface CallSignal {
  callId: string;
  chatId: string;
  fromDeviceId: string;
  mode: CallMode;
  event: CallEvent;
  ts: number;
  sdp?: string;
  candidate?: CallCandidate;
  reason?: string;
}

/**
 * Why a call was refused, in a "reject" signal's `reason`. Peers that know only "declined"
 * take any reason as a refusal; these say more to the caller.
 */
export const REJECT_REASONS = {
  declined: 'declined',
  /** Already in a call in this chat. */
  busy: 'busy',
  /** Both sides rang each other at once: the call with the lower id goes on. */
  crossed: 'crossed',
  /** The callee's page has no WebRTC peer connection and can never answer. */
  unsupported: 'unsupported',
} as const;

/** The keys a signal carries besides its fixed head. */
export type CallSignalExtra = Pick<CallSignal, 'sdp' | 'candidate' | 'reason'>;

const EVENTS: readonly string[] = ['ring', 'offer', 'answer', 'ice', 'hangup', 'reject'];

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => v !== null && typeof v === 'object' && !Array.isArray(v);
const isId = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';
const textOrNull = (v: unknown): v is string | null | undefined => v === undefined || v === null || typeof v === 'string';

function readCandidate(v: unknown): CallCandidate | null {
  if (!isObject(v) || typeof v.candidate !== 'string') return null;
  if (!textOrNull(v.sdpMid) || !textOrNull(v.usernameFragment)) return null;
  const index = v.sdpMLineIndex;
  if (index !== undefined && index !== null && !(Number.isInteger(index) && (index as number) >= 0 && (index as number) <= 0xffff)) return null;
  return {
    candidate: v.candidate,
    sdpMid: v.sdpMid ?? null,
    sdpMLineIndex: (index as number | null | undefined) ?? null,
    usernameFragment: v.usernameFragment ?? null,
  };
}

/** A received signal with every key its event needs, or null. */
export function readCallSignal(v: unknown): CallSignal | null {
  if (!isObject(v)) return null;
  const { callId, chatId, fromDeviceId, mode, event, ts } = v;
  if (!isId(callId) || !isId(chatId) || !isId(fromDeviceId)) return null;
  if (mode !== 'voice' && mode !== 'video') return null;
  if (typeof event !== 'string' || !EVENTS.includes(event)) return null;
  if (typeof ts !== 'number' || !Number.isFinite(ts)) return null;
  const signal: CallSignal = { callId, chatId, fromDeviceId, mode, event: event as CallEvent, ts };
  if (v.sdp !== undefined) {
    if (typeof v.sdp !== 'string') return null;
    signal.sdp = v.sdp;
  }
  if (event === 'ice') {
    const candidate = readCandidate(v.candidate);
    if (!candidate) return null;
    signal.candidate = candidate;
  }
  if (typeof v.reason === 'string') signal.reason = v.reason;
  return signal;
}

/** A signal with its keys in the order peers expect. */
export function makeCallSignal(head: Omit<CallSignal, keyof CallSignalExtra>, extra: CallSignalExtra = {}): CallSignal {
  const signal: CallSignal = {
    callId: head.callId,
    chatId: head.chatId,
    fromDeviceId: head.fromDeviceId,
    mode: head.mode,
    event: head.event,
    ts: head.ts,
  };
  if (extra.sdp !== undefined) signal.sdp = extra.sdp;
  if (extra.candidate !== undefined) signal.candidate = extra.candidate;
  if (extra.reason !== undefined) signal.reason = extra.reason;
  return signal;
}

/** A version-4 UUID, or where the page has no UUID source "call-<ms>-<base36>". */
export function newCallId(
  randomUUID: (() => string) | null = globalThis.crypto?.randomUUID?.bind(globalThis.crypto) ?? null,
  now: number = Date.now(),
  fraction: number = Math.random(),
): string {
  if (randomUUID) return randomUUID();
  return `call-${now}-${fraction.toString(36).slice(2)}`;
}
