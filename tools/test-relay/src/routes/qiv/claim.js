// POST /api/qiv/claim {token, name, walletAddress}: a free name goes to the token's wallet; a
// name it already owns answers as it is.
import { HttpError, requireText, sendJson } from '../../http.js';
import { buildRecord } from '../../qiv/names.js';
import { addressFrom, writeRequest } from './common.js';

async function claim({ req, res, state }) {
  const { body, wallet, name } = await writeRequest(req, state);
  const walletAddress = addressFrom(requireText(body, 'walletAddress', { max: 64 }));
  const existing = state.qiv.names.get(name);
  if (existing) {
    if (existing.ownerWallet !== wallet) throw new HttpError(409, `${name} is already minted to another wallet`);
    return sendJson(res, 200, { record: existing, created: false });
  }
  const now = state.now();
  const record = buildRecord({ name, ownerWallet: wallet, walletAddress, mintedAt: now, updatedAt: now });
  state.qiv.names.set(name, record);
  sendJson(res, 200, { record, created: true });
}

export const claimRoute = { method: 'POST', path: '/api/qiv/claim', handler: claim };
