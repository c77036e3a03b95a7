// The id of the chat between two wallets, as both clients derive it: the same whoever starts
// it, whatever the case of the addresses, and shaped as a version-4 UUID.
import { createHash } from 'node:crypto';

export function walletChatId(own, peer) {
  const [a, b] = [own.trim().toLowerCase(), peer.trim().toLowerCase()].sort();
  const digits = createHash('sha256').update(`chat:vesk-wallet-chat:v2:${a}:${b}`, 'utf8').digest('hex').slice(0, 32).split('');
  digits[12] = '4';
  digits[16] = ((parseInt(digits[16], 16) & 3) | 8).toString(16);
  const d = digits.join('');
  return `${d.slice(0, 8)}-${d.slice(8, 12)}-${d.slice(12, 16)}-${d.slice(16, 20)}-${d.slice(20)}`;
}
