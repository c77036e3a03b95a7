// Whom the payment shortcuts of a chat may prefill. Only the person on the other side counts:
// a chat's name alone (an AI chat "Qwen", a note "scratch", a group "ops-team", a person called
// "Bea") may be a `.qiv` name that belongs to a stranger, so a name is offered only once it
// resolved to that person's own wallet.
import { useEffect, useState } from 'react';
import { isValidQivName, isWalletAddress, normalizeQivName, resolveQivName, useRelayHttpBase } from '../../names';
import type { ChatRecord, MessageRecord } from '../../stores';

/**
 * The wallet of the one person on the other side: the chat's peer address; in a direct chat
 * without one, the first sender that is a wallet address other than the user's own. Group, AI
 * and local chats have no such person.
 */
export function peerWalletOf(
  chat: Pick<ChatRecord, 'chatType' | 'peerWalletAddress'>,
  messages: readonly Pick<MessageRecord, 'senderId'>[],
  ownWallet: string | null | undefined,
): string | null {
  const peer = chat.peerWalletAddress?.trim() ?? '';
  if (isWalletAddress(peer)) return peer.toLowerCase();
  if (chat.chatType !== 'direct') return null;
  const own = ownWallet?.trim().toLowerCase() ?? '';
  for (const m of messages) {
    const sender = m.senderId.trim().toLowerCase();
    if (isWalletAddress(sender) && sender !== own) return sender;
  }
  return null;
}

/** The chat's name as a `.qiv` name, when it reads as one. */
export function chatQivName(chat: Pick<ChatRecord, 'name'>): string | null {
  return chat.name && isValidQivName(chat.name) ? normalizeQivName(chat.name) : null;
}

/**
 * The recipient the payment shortcuts prefill: the peer's wallet, or the chat's `.qiv` name once
 * the relay resolved it to that same wallet; null when the chat has no peer of its own.
 */
export function usePaymentRecipient(
  chat: Pick<ChatRecord, 'name' | 'chatType' | 'peerWalletAddress'> | null,
  messages: readonly Pick<MessageRecord, 'senderId'>[],
  ownWallet: string | null | undefined,
): string | null {
  const base = useRelayHttpBase();
  const wallet = chat ? peerWalletOf(chat, messages, ownWallet) : null;
  const name = chat && wallet ? chatQivName(chat) : null;
  const [confirmed, setConfirmed] = useState<{ name: string; wallet: string } | null>(null);
  useEffect(() => {
    if (!wallet || !name) return undefined;
    let live = true;
    resolveQivName(base, name).then(
      ({ record }) => {
        if (live && typeof record.walletAddress === 'string' && record.walletAddress.trim().toLowerCase() === wallet) setConfirmed({ name, wallet });
      },
      () => {}, // unresolved: the wallet itself is offered
    );
    return () => {
      live = false;
    };
  }, [base, wallet, name]);
  if (!wallet) return null;
  return confirmed && confirmed.name === name && confirmed.wallet === wallet ? name : wallet;
}
