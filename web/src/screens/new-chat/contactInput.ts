// What the Contact tab takes: a person named by wallet address or name, or one of the screen's
// own suggestions. Anything else would make a chat with nobody in it that still looks live
// ("online", messages "sent"), so it is refused with the reason instead.
import { isValidQivName, isWalletAddress, meantAsWalletAddress, normalizeQivName, walletAddressProblem } from '../../names';
import { QUICK_ACTIONS, SUGGESTED_AGENTS, SUGGESTED_PEOPLE } from './suggestions';
import { errorText } from '../../text/errorText';

export const NOT_A_CONTACT_TEXT = 'Enter a wallet address or a name such as name.qiv. For a chat kept on this device only, use the Local tab.';

const OFFERED = new Set([...SUGGESTED_PEOPLE, ...SUGGESTED_AGENTS].map((s) => s.name).concat(QUICK_ACTIONS.map((q) => q.label)));

/** Why the Contact tab cannot take `value` (trimmed, not empty), or null when it can. */
export function contactInputProblem(value: string): string | null {
  if (isWalletAddress(value) || meantAsWalletAddress(value)) return walletAddressProblem(value);
  if (value.toLowerCase().endsWith('.qiv')) {
    try {
      normalizeQivName(value);
      return null;
    } catch (error) {
      return `Invalid .qiv name: ${errorText(error)}`;
    }
  }
  if (OFFERED.has(value) || isValidQivName(value)) return null;
  return NOT_A_CONTACT_TEXT;
}
