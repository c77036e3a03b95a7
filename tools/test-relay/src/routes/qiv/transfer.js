// POST /api/qiv/transfer {token, name, nextOwnerWalletAddress}: the owner hands the name on.
import { requireText, sendJson } from '../../http.js';
import { buildRecord } from '../../qiv/names.js';
import { addressFrom, ownedRecord, writeRequest } from './common.js';

async function transfer({ req, res, state }) {
  const { body, wallet, name } = await writeRequest(req, state);
  const nextOwner = addressFrom(requireText(body, 'nextOwnerWalletAddress', { max: 64 }));
  const current = ownedRecord(state, name, wallet);
  const record = buildRecord({
    name,
    ownerWallet: nextOwner,
    walletAddress: current.walletAddress,
    version: current.version + 1,
    mintedAt: current.mintedAt,
    updatedAt: state.now(),
  });
  state.qiv.names.set(name, record);
  sendJson(res, 200, { record });
}

export const transferRoute = { method: 'POST', path: '/api/qiv/transfer', handler: transfer };
