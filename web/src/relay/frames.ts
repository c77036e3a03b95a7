// What the relay sends, checked before it reaches a store: one small reader per kind of frame
// or answer. A reader gives the typed value, or null for anything of another shape; nothing
// from the network is cast.
import type { MessageEnvelope } from './envelope';

type Obj = Record<string, unknown>;

export const isObject = (v: unknown): v is Obj => v !== null && typeof v === 'object' && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string';
const isId = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** An envelope with every field of its kind; `chatId` may be left to the frame that carries it. */
export function readEnvelope(v: unknown, chatId?: string): MessageEnvelope | null {
  if (!isObject(v)) return null;
  const envelopeChat = v.chatId ?? chatId;
  if (!isId(v.messageId) || !isId(v.senderId) || !isText(v.ciphertext) || !isId(envelopeChat)) return null;
  if (typeof v.timestamp !== 'number' || !Number.isFinite(v.timestamp)) return null;
  if ((v.nonce !== undefined && !isText(v.nonce)) || (v.signature !== undefined && !isText(v.signature))) return null;
  return {
    messageId: v.messageId,
    senderId: v.senderId,
    chatId: envelopeChat,
    ciphertext: v.ciphertext,
    nonce: v.nonce ?? '',
    signature: v.signature ?? '',
    timestamp: v.timestamp,
  };
}

export interface RelayRecord {
  chatId: string;
  envelope: MessageEnvelope;
  senderDeviceId: string | null;
}

/** A "relay" frame, or a record of the sync answer. */
export function readRelayRecord(v: unknown): RelayRecord | null {
  if (!isObject(v) || !isId(v.chatId)) return null;
  const envelope = readEnvelope(v.envelope, v.chatId);
  if (!envelope) return null;
  const senderDeviceId = isText(v.senderDeviceId) ? v.senderDeviceId : null;
  return { chatId: v.chatId, envelope, senderDeviceId };
}

export interface ReceiptRecord {
  chatId: string;
  messageId: string;
  status: string;
}

export function readReceipt(v: unknown): ReceiptRecord | null {
  if (!isObject(v) || !isId(v.chatId) || !isId(v.messageId) || !isText(v.status)) return null;
  return { chatId: v.chatId, messageId: v.messageId, status: v.status };
}

export interface DeleteRecord {
  chatId: string;
  messageId: string;
}

export function readDelete(v: unknown): DeleteRecord | null {
  if (!isObject(v) || !isId(v.chatId) || !isId(v.messageId)) return null;
  return { chatId: v.chatId, messageId: v.messageId };
}

export interface MessageRequestRecord {
  chatId: string;
  fromWalletAddress: string;
  /** The intro, when the frame carries a readable one. */
  envelope: MessageEnvelope | null;
}

/** A "message-request": another wallet opened a wallet chat with this user. */
export function readMessageRequest(v: unknown): MessageRequestRecord | null {
  if (!isObject(v) || !isId(v.chatId) || !isText(v.fromWalletAddress) || !/^0x[0-9a-fA-F]{40}$/.test(v.fromWalletAddress.trim())) return null;
  return { chatId: v.chatId, fromWalletAddress: v.fromWalletAddress.trim().toLowerCase(), envelope: readEnvelope(v.envelope, v.chatId) };
}

export interface CallSignalRecord {
  chatId: string;
  /** Checked by the call code, which knows the signal's kinds. */
  signal: unknown;
}

export function readCallSignal(v: unknown): CallSignalRecord | null {
  if (!isObject(v) || !isId(v.chatId) || !('signal' in v)) return null;
  return { chatId: v.chatId, signal: v.signal };
}

export interface SyncAnswer {
  records: unknown[];
  receipts: unknown[];
  tombstones: unknown[];
  cursor: number | null;
}

/**
 * The sync answer's outline: an object whose lists are lists (a missing one is empty). Its
 * entries are read one by one as they are processed, so the first that cannot be read ends
 * the sync where it stands.
 */
export function readSyncAnswer(v: unknown): SyncAnswer | null {
  if (!isObject(v)) return null;
  const list = (items: unknown): unknown[] | null => (items === undefined ? [] : Array.isArray(items) ? items : null);
  const records = list(v.records);
  const receipts = list(v.receipts);
  const tombstones = list(v.tombstones);
  if (!records || !receipts || !tombstones) return null;
  return { records, receipts, tombstones, cursor: typeof v.cursor === 'number' && Number.isFinite(v.cursor) ? v.cursor : null };
}

/** `read` of `v`, or an error naming `what`. */
export function mustRead<T>(read: (v: unknown) => T | null, v: unknown, what: string): T {
  const value = read(v);
  if (value === null) throw new Error(`unreadable ${what}`);
  return value;
}

export function readChallenge(v: unknown): { message: string } | null {
  return isObject(v) && isText(v.message) ? { message: v.message } : null;
}

export function readVerify(v: unknown): { token: string; expiresInMs?: number } | null {
  if (!isObject(v) || !isId(v.token)) return null;
  const expires = typeof v.expiresInMs === 'number' && Number.isFinite(v.expiresInMs) && v.expiresInMs > 0 ? v.expiresInMs : undefined;
  return expires === undefined ? { token: v.token } : { token: v.token, expiresInMs: expires };
}

export function readDeviceRegistration(v: unknown): { deviceId: string } | null {
  return isObject(v) && isId(v.deviceId) ? { deviceId: v.deviceId } : null;
}
