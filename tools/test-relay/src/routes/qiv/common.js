// What the name routes share: the caller's wallet from its token, the name from the body, and
// the owner check of every write.
import { HttpError, readJson, requireText } from '../../http.js';
import { walletOfToken } from '../../state.js';
import { NOT_FOUND } from '../../qiv/state.js';
import { NameRuleError, normalizeQivName, normalizeWalletAddress } from '../../qiv/names.js';

export function ruled(fn) {
  try {
    return fn();
  } catch (error) {
    if (error instanceof NameRuleError) throw new HttpError(400, error.message);
    throw error;
  }
}

export function walletOf(state, token) {
  const wallet = walletOfToken(state, token);
  if (!wallet) throw new HttpError(401, 'invalid or expired token');
  return wallet;
}

export const nameFrom = (text) => ruled(() => normalizeQivName(text));
export const addressFrom = (text) => ruled(() => normalizeWalletAddress(text));

/** The body of a write with its token's wallet and its normalised name. */
export async function writeRequest(req, state) {
  const body = await readJson(req);
  const wallet = walletOf(state, requireText(body, 'token', { max: 256 }));
  const name = nameFrom(requireText(body, 'name', { max: 128 }));
  return { body, wallet, name };
}

export function ownedRecord(state, name, wallet) {
  const record = state.qiv.names.get(name);
  if (!record) throw new HttpError(404, `${NOT_FOUND}: ${name}`);
  if (record.ownerWallet !== wallet) throw new HttpError(403, `${name} is owned by another wallet`);
  return record;
}
