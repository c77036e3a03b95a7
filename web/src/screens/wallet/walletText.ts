// Texts the wallet screen builds from answers: shortened addresses and outcome lines.
import { shortWalletAddress } from '../../names';

/** The owned list's shortening: first 6 characters, "..." and the last 4. */
export const shortOwned = shortWalletAddress;

/** Always first 8, "..." and last 6 (the name actions' addresses). */
export function shortAction(address: string): string {
  return `${address.slice(0, 8)}...${address.slice(-6)}`;
}

export const txShort = (hash: string) => `${hash.slice(0, 10)}...`;

/** What a line under a section says, and whether it reports a success. */
export interface Outcome {
  text: string;
  ok: boolean;
}
