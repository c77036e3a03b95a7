import { sha256, toUtf8Bytes } from 'ethers';

/**
 * The id of the chat between two wallets: both sides compute the same one whoever starts it,
 * whatever the case of the addresses, and it is shaped as a version-4 UUID.
 */
export function walletChatId(own: string, peer: string): string {
  const [a, b] = [own.trim().toLowerCase(), peer.trim().toLowerCase()].sort();
  const digits = sha256(toUtf8Bytes(`chat:vesk-wallet-chat:v2:${a}:${b}`)).slice(2, 34).split('');
  digits[12] = '4';
  digits[16] = ((parseInt(digits[16], 16) & 3) | 8).toString(16);
  const d = digits.join('');
  return `${d.slice(0, 8)}-${d.slice(8, 12)}-${d.slice(12, 16)}-${d.slice(16, 20)}-${d.slice(20)}`;
}
