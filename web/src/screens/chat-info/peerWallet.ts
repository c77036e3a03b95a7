// The wallet of the person on the other side of a chat, for the payment shortcuts.
import { isValidQivName, isWalletAddress, normalizeQivName } from '../../names';
import type { ChatRecord, MessageRecord } from '../../stores';

/**
 * The first that applies: the chat's peer address; the chat's name as a `.qiv` name; the first
 * sender that is a wallet address other than the user's own; else null.
 */
export function peerPaymentRecipient(
  chat: Pick<ChatRecord, 'name' | 'peerWalletAddress'>,
  messages: readonly Pick<MessageRecord, 'senderId'>[],
  ownWallet: string | null | undefined,
): string | null {
  const peer = chat.peerWalletAddress?.trim() ?? '';
  if (isWalletAddress(peer)) return peer.toLowerCase();
  if (chat.name && isValidQivName(chat.name)) return normalizeQivName(chat.name);
  const own = ownWallet?.trim().toLowerCase() ?? '';
  for (const m of messages) {
    const sender = m.senderId.trim().toLowerCase();
    if (isWalletAddress(sender) && sender !== own) return sender;
  }
  return null;
}
