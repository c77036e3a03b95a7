import { readJson } from './storage';

/** The signed-in wallet as the persisted auth store keeps it (`state.walletAddress` of `vesk-auth`), or null. */
export function storedWalletAddress(): string | null {
  const stored = readJson<unknown>('vesk-auth', null);
  if (stored === null || typeof stored !== 'object') return null;
  const state = (stored as { state?: unknown }).state;
  if (state === null || typeof state !== 'object') return null;
  const address = (state as { walletAddress?: unknown }).walletAddress;
  return typeof address === 'string' && address.trim() !== '' ? address.trim() : null;
}

/** "0x1234…abcd": the first 6 characters, an ellipsis and the last 4. */
export const shortAddress = (address: string) => `${address.slice(0, 6)}…${address.slice(-4)}`;

/** "$1.23M", "$41.7K", "$950.00": the money text of the wallet widgets. */
export function moneyText(value: number): string {
  if (value >= 1e6) return `$${(value / 1e6).toFixed(2)}M`;
  if (value >= 1e3) return `$${(value / 1e3).toFixed(1)}K`;
  return `$${value.toFixed(2)}`;
}
