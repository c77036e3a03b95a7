// Everything the relay knows lives in one plain record per server, so a test
// can start a fresh relay (or reset one) and nothing leaks between runs.
import { randomBytes, randomUUID } from 'node:crypto';
import { createQivState } from './qiv/state.js';

export const CHALLENGE_TTL_MS = 5 * 60 * 1000;
export const DEFAULT_TOKEN_TTL_MS = 86_400_000;

export function createState({ tokenTtlMs = DEFAULT_TOKEN_TTL_MS, now = Date.now } = {}) {
  return {
    now,
    tokenTtlMs,
    challenges: new Map(), // message -> { wallet (lower case), expiresAt }
    tokens: new Map(), // token -> { wallet, expiresAt }
    devices: new Map(), // deviceId -> { wallet, deviceName, platform, kexPublicKey, createdAt }
    chats: new Map(), // chatId -> { members: Set(wallet) }
    // One ordered log of records, receipts and tombstones; its sequence numbers are the sync cursors.
    log: [],
    seq: 0,
    // The log's records by chat and message id: every relay frame looks its id up here.
    records: new Map(), // recordKey(chatId, messageId) -> record entry of the log
    sockets: new Set(), // { ws, deviceId, wallet, probe, subs: Set(chatId) }
    requestCounts: new Map(), // "METHOD /path" -> count
    qiv: createQivState(),
  };
}

export function resetState(state) {
  const fresh = createState({ tokenTtlMs: state.tokenTtlMs, now: state.now });
  for (const key of Object.keys(fresh)) {
    if (key !== 'sockets') state[key] = fresh[key];
  }
}

// Challenges nobody answered would otherwise pile up for as long as the relay runs.
function dropExpiredChallenges(state) {
  const now = state.now();
  for (const [message, entry] of state.challenges) {
    if (entry.expiresAt <= now) state.challenges.delete(message);
  }
}

export function issueChallenge(state, wallet) {
  dropExpiredChallenges(state);
  const nonce = randomBytes(16).toString('hex');
  const message = [
    'Sign in to the VESK relay.',
    `Wallet: ${wallet}`,
    `Nonce: ${nonce}`,
    `Issued: ${new Date(state.now()).toISOString()}`,
  ].join('\n');
  state.challenges.set(message, { wallet: wallet.toLowerCase(), expiresAt: state.now() + CHALLENGE_TTL_MS });
  return message;
}

// A challenge is good for exactly one verification, and only for the wallet it was issued to.
export function takeChallenge(state, wallet, message) {
  const entry = state.challenges.get(message);
  if (!entry || entry.wallet !== wallet.toLowerCase()) return false;
  state.challenges.delete(message);
  return entry.expiresAt > state.now();
}

export function issueToken(state, wallet) {
  const token = randomBytes(32).toString('hex');
  state.tokens.set(token, { wallet: wallet.toLowerCase(), expiresAt: state.now() + state.tokenTtlMs });
  return token;
}

export function walletOfToken(state, token) {
  if (typeof token !== 'string') return null;
  const entry = state.tokens.get(token);
  if (!entry) return null;
  if (entry.expiresAt <= state.now()) {
    state.tokens.delete(token);
    return null;
  }
  return entry.wallet;
}

export function registerDevice(state, wallet, { deviceName, platform, kexPublicKey }) {
  const deviceId = randomUUID();
  state.devices.set(deviceId, {
    wallet,
    deviceName,
    platform,
    kexPublicKey: kexPublicKey ?? null,
    createdAt: state.now(),
  });
  return deviceId;
}

// The session behind a token and a device id, or null when they do not belong together.
export function sessionOf(state, token, deviceId) {
  const wallet = walletOfToken(state, token);
  if (!wallet) return null;
  const device = state.devices.get(deviceId);
  if (!device || device.wallet !== wallet) return null;
  return { wallet, deviceId };
}

// Chats are open: subscribing to a chat or sending into it makes the wallet a member, and
// members see the chat's history through sync.
export function joinChat(state, chatId, wallet) {
  let chat = state.chats.get(chatId);
  if (!chat) {
    chat = { members: new Set() };
    state.chats.set(chatId, chat);
  }
  chat.members.add(wallet);
}

export function isMember(state, chatId, wallet) {
  return state.chats.get(chatId)?.members.has(wallet) ?? false;
}

export function appendLog(state, entry) {
  state.seq += 1;
  const stored = { seq: state.seq, ...entry };
  state.log.push(stored);
  if (stored.kind === 'record') state.records.set(recordKey(stored.chatId, stored.envelope.messageId), stored);
  return stored;
}

function recordKey(chatId, messageId) {
  return JSON.stringify([chatId, messageId]);
}

export function findRecord(state, chatId, messageId) {
  return state.records.get(recordKey(chatId, messageId));
}

export function countRequest(state, method, path) {
  const key = `${method} ${path}`;
  state.requestCounts.set(key, (state.requestCounts.get(key) ?? 0) + 1);
}
