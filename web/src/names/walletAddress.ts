// Text typed where a wallet address is expected: what is wrong with it, before anything is
// looked up or sent. A mixed-case address carries an EIP-55 checksum; one that does not match is
// almost always a typo, and a payment to it cannot be taken back.
import { getAddress } from 'ethers';
import { isWalletAddress } from './qivName';

export const NOT_A_WALLET_TEXT = 'Not a wallet address: 0x followed by 40 hexadecimal digits.';
export const CHECKSUM_TEXT = 'Address checksum does not match: check for a typo';

/** Text meant as an address rather than a name: it starts with "0x" and does not end in ".qiv". */
export function meantAsWalletAddress(text: string): boolean {
  const t = text.trim().toLowerCase();
  return t.startsWith('0x') && !t.endsWith('.qiv');
}

/** An all-lower or all-upper address has no checksum to test; a mixed-case one must match it. */
export function checksumMatches(address: string): boolean {
  const hex = address.trim().slice(2);
  if (hex === hex.toLowerCase() || hex === hex.toUpperCase()) return true;
  try {
    return getAddress(address.trim()) === address.trim();
  } catch {
    return false;
  }
}

/**
 * Why text meant as an address cannot be used (null when it can): not the address form, or a
 * checksum that does not match.
 */
export function walletAddressProblem(text: string): string | null {
  if (!isWalletAddress(text)) return NOT_A_WALLET_TEXT;
  return checksumMatches(text) ? null : CHECKSUM_TEXT;
}
