// Message envelopes and their body codec: pure functions shared by the relay client, the
// wallet-chat intro and the command bridge's browser fallback.

export const PLAINTEXT_MARKER = 'vesk-mobile-plaintext-v1';
export const SECRETBOX_MARKER = 'vesk-e2e-secretbox-v1';

export interface MessageEnvelope {
  messageId: string;
  senderId: string;
  chatId: string;
  ciphertext: string;
  nonce: string;
  signature: string;
  timestamp: number;
}

export type Reactions = Record<string, string[]>;

export interface EnvelopeBody {
  content: string;
  replyTo?: string;
  forwardedFrom?: string;
  edited?: boolean;
  reactions?: Reactions;
}

export interface PlaintextMessage {
  messageId: string;
  senderId: string;
  chatId: string;
  content: string;
  timestamp: number;
  replyTo?: string | null;
  forwardedFrom?: string | null;
  edited?: boolean | null;
  reactions?: unknown;
}

/** Keeps non-blank text members only; drops emojis left empty; an empty map counts as missing. */
export function normalizeReactions(value: unknown): Reactions | undefined {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return undefined;
  const out: Reactions = {};
  for (const [emoji, users] of Object.entries(value as Record<string, unknown>)) {
    if (!Array.isArray(users)) continue;
    const kept = users.filter((u): u is string => typeof u === 'string' && u.trim() !== '');
    if (kept.length > 0) out[emoji] = kept;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function readFlag(v: unknown): boolean {
  return !(v === undefined || v === null || v === false || v === 0 || v === '');
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

/** The web platform's forgiving base64: white space ignored, padding optional. Throws on bad input. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The body's compact JSON (keys in wire order), then base64 of its UTF-8 bytes. */
export function encodeEnvelopeBody(body: {
  content: string;
  replyTo?: string | null;
  forwardedFrom?: string | null;
  edited?: boolean | null;
  reactions?: unknown;
}): string {
  const wire: Record<string, unknown> = { content: body.content };
  if (typeof body.replyTo === 'string') wire.replyTo = body.replyTo;
  if (typeof body.forwardedFrom === 'string') wire.forwardedFrom = body.forwardedFrom;
  if (typeof body.edited === 'boolean') wire.edited = body.edited;
  const reactions = normalizeReactions(body.reactions);
  if (reactions) wire.reactions = reactions;
  return bytesToBase64(new TextEncoder().encode(JSON.stringify(wire)));
}

/** The body carried in `ciphertext`, or null for bad base64, bad JSON, a non-object or a non-text `content`. */
export function decodeEnvelopeBody(text: string): EnvelopeBody | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(new TextDecoder().decode(base64ToBytes(text)));
  } catch {
    return null;
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const raw = parsed as Record<string, unknown>;
  if (typeof raw.content !== 'string') return null;
  const body: EnvelopeBody = { content: raw.content, edited: readFlag(raw.edited) };
  if (typeof raw.replyTo === 'string') body.replyTo = raw.replyTo;
  if (typeof raw.forwardedFrom === 'string') body.forwardedFrom = raw.forwardedFrom;
  const reactions = normalizeReactions(raw.reactions);
  if (reactions) body.reactions = reactions;
  return body;
}

export function encodePlaintextEnvelope(m: PlaintextMessage): MessageEnvelope {
  return {
    messageId: m.messageId,
    senderId: m.senderId,
    chatId: m.chatId,
    ciphertext: encodeEnvelopeBody(m),
    nonce: PLAINTEXT_MARKER,
    signature: PLAINTEXT_MARKER,
    timestamp: m.timestamp,
  };
}

export function isSecretboxEnvelope(envelope: Pick<MessageEnvelope, 'signature'>): boolean {
  return envelope.signature === SECRETBOX_MARKER;
}
