// The rules of `.qiv` names and wallet addresses.

export const QIV_SUFFIX_ERROR = 'QIV names must use the .qiv suffix.';
export const QIV_LABEL_ERROR = 'QIV names use 3-32 lowercase letters, numbers, or middle hyphens.';
export const INVALID_WALLET_ERROR = 'Invalid wallet address.';

const LABEL_RE = /^[a-z0-9](?:[a-z0-9-]{1,30})[a-z0-9]$/;
const WALLET_RE = /^0x[0-9a-fA-F]{40}$/;

/** The name's normal form ("label.qiv"), or a thrown Error with the rule it breaks. */
export function normalizeQivName(text: string): string {
  let name = text.trim().toLowerCase();
  if (name.startsWith('@')) name = name.slice(1);
  if (!name.endsWith('.qiv')) name += '.qiv';
  const parts = name.split('.');
  if (parts.length !== 2 || parts[1] !== 'qiv') throw new Error(QIV_SUFFIX_ERROR);
  if (!LABEL_RE.test(parts[0])) throw new Error(QIV_LABEL_ERROR);
  return `${parts[0]}.qiv`;
}

export function isValidQivName(text: string): boolean {
  try {
    normalizeQivName(text);
    return true;
  } catch {
    return false;
  }
}

/** The label of a normalised name: the name without ".qiv". */
export function qivLabel(text: string): string {
  return normalizeQivName(text).slice(0, -4);
}

export function isWalletAddress(text: string): boolean {
  return WALLET_RE.test(text.trim());
}

export function normalizeWalletAddress(text: string): string {
  const trimmed = text.trim();
  if (!WALLET_RE.test(trimmed)) throw new Error(INVALID_WALLET_ERROR);
  return trimmed.toLowerCase();
}

/** Long addresses and hashes: at most 18 characters whole, else first 8, "..." and last 6. */
export function shortenMiddle(text: string): string {
  return text.length <= 18 ? text : `${text.slice(0, 8)}...${text.slice(-6)}`;
}
