// GET /api/qiv/mine?token=...: the names the token's wallet owns.
import { sendJson } from '../../http.js';
import { walletOf } from './common.js';

function mine({ res, url, state }) {
  const wallet = walletOf(state, url.searchParams.get('token'));
  const records = [...state.qiv.names.values()].filter((r) => r.ownerWallet === wallet);
  sendJson(res, 200, { records });
}

export const mineRoute = { method: 'GET', path: '/api/qiv/mine', handler: mine };
