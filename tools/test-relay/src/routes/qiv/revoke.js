// POST /api/qiv/revoke {token, name}: the owner gives the name up; an unknown name answers
// revoked false.
import { sendJson } from '../../http.js';
import { ownedRecord, writeRequest } from './common.js';

async function revoke({ req, res, state }) {
  const { wallet, name } = await writeRequest(req, state);
  if (!state.qiv.names.has(name)) return sendJson(res, 200, { revoked: false, name });
  ownedRecord(state, name, wallet);
  state.qiv.names.delete(name);
  sendJson(res, 200, { revoked: true, name });
}

export const revokeRoute = { method: 'POST', path: '/api/qiv/revoke', handler: revoke };
