// Opening a wallet chat: resolve the peer, derive the chat id, ask the relay to open the chat and
// deliver the intro. Nothing reaches the chat store until the relay accepted.
import { bytesToBase64, encodePlaintextEnvelope, type MessageEnvelope } from '../../relay/envelope';
import { isUuid } from '../../relay/relayUrl';
import { isWalletAddress, normalizeWalletAddress, resolveQivName, walletChatName } from '../../names';
import type { ChatRecord } from '../../stores';
import { walletChatId } from '../../names/walletChatId';

export const RELAY_FIRST_ERROR = 'Connect wallet relay first, then retry wallet chat linking.';
export const DEFAULT_INTRO = 'Requesting a secure VESK chat.';
export const REQUEST_FAILED = 'Wallet chat request failed.';

export interface WalletSession {
  walletAddress: string | null;
  relayToken: string | null;
  deviceId: string | null;
  relayStatus: string;
}

export interface WalletChatRequestBody {
  token: string;
  senderDeviceId: string;
  peerWalletAddress: string;
  chatId: string;
  kexPublicKey: string;
  introEnvelope: MessageEnvelope;
}

function introId(now: number): string {
  return typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : `intro-${now}`;
}

function randomKey(): string {
  const bytes = new Uint8Array(32);
  crypto.getRandomValues(bytes);
  return bytesToBase64(bytes);
}

/** The request body, its keys in the order the relay documents. */
export function walletChatRequestBody(s: { token: string; deviceId: string; own: string; peer: string; intro: string; now: number }): WalletChatRequestBody {
  const chatId = walletChatId(s.own, s.peer);
  return {
    token: s.token,
    senderDeviceId: s.deviceId,
    peerWalletAddress: s.peer,
    chatId,
    kexPublicKey: randomKey(),
    introEnvelope: encodePlaintextEnvelope({
      messageId: introId(s.now),
      senderId: s.own.trim().toLowerCase(),
      chatId,
      content: s.intro.trim() || DEFAULT_INTRO,
      timestamp: s.now,
    }),
  };
}

export interface LinkedWalletChat {
  chat: ChatRecord;
  /** The intro the relay accepted, for the sender's own thread; none for a chat already here. */
  intro: MessageEnvelope | null;
}

/**
 * Links the wallet chat and answers the chat record to add with its intro; throws the text to
 * show. A wallet chat this user already has (`known`) is answered as it is: no second request,
 * no second intro.
 */
export async function requestWalletChat(
  base: string,
  session: WalletSession,
  input: string,
  intro: string,
  now: number = Date.now(),
  known: (chatId: string) => ChatRecord | undefined = () => undefined,
): Promise<LinkedWalletChat> {
  const { walletAddress, relayToken, deviceId, relayStatus } = session;
  if (!walletAddress || !relayToken || !deviceId || !isUuid(deviceId) || relayStatus !== 'connected') throw new Error(RELAY_FIRST_ERROR);
  let peer: string;
  let name: string;
  if (isWalletAddress(input)) {
    peer = input.trim().toLowerCase();
    name = walletChatName(peer);
  } else {
    const { record } = await resolveQivName(base, input);
    // The record comes from the relay: its address is checked before anything is sent.
    peer = normalizeWalletAddress(record.walletAddress);
    name = record.name;
  }
  const existing = known(walletChatId(walletAddress, peer));
  if (existing) return { chat: existing, intro: null };
  const body = walletChatRequestBody({ token: relayToken, deviceId, own: walletAddress, peer, intro, now });
  const res = await fetch(`${base}/api/chats/request-wallet`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(await res.text().catch(() => ''));
  return {
    chat: { id: body.chatId, name, chatType: 'direct', unreadCount: 0, lastTimestamp: now, pinned: false, peerWalletAddress: peer },
    intro: body.introEnvelope,
  };
}
