// POST /api/qiv/update {token, name, walletAddress}: the owner points the name elsewhere.
import { requireText, sendJson } from '../../http.js';
import { buildRecord } from '../../qiv/names.js';
import { addressFrom, ownedRecord, writeRequest } from './common.js';

async function update({ req, res, state }) {
  const { body, wallet, name } = await writeRequest(req, state);
  const walletAddress = addressFrom(requireText(body, 'walletAddress', { max: 64 }));
  const current = ownedRecord(state, name, wallet);
  const record = buildRecord({
    name,
    ownerWallet: wallet,
    walletAddress,
    version: current.version + 1,
    mintedAt: current.mintedAt,
    updatedAt: state.now(),
  });
  state.qiv.names.set(name, record);
  sendJson(res, 200, { record });
}

export const updateRoute = { method: 'POST', path: '/api/qiv/update', handler: update };
