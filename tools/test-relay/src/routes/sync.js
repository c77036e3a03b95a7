// Sync: what a device's wallet may see after a cursor, in log order.
import { HttpError, sendJson } from '../http.js';
import { isMember, sessionOf } from '../state.js';

function parseCursor(text) {
  if (text === null || text === '') return 0;
  if (!/^\d{1,15}$/.test(text)) throw new HttpError(400, 'since must be a cursor number');
  return Number(text);
}

function sync({ res, url, state }) {
  let deviceId;
  try {
    deviceId = decodeURIComponent(url.pathname.slice('/api/sync/'.length));
  } catch {
    throw new HttpError(400, 'device id is not URL-encoded text');
  }
  const session = sessionOf(state, url.searchParams.get('token'), deviceId);
  if (!session) throw new HttpError(401, 'invalid token or device');
  const since = parseCursor(url.searchParams.get('since'));
  const records = [];
  const receipts = [];
  const tombstones = [];
  for (const entry of state.log) {
    if (entry.seq <= since || !isMember(state, entry.chatId, session.wallet)) continue;
    if (entry.kind === 'record' && !entry.deleted) {
      records.push({ chatId: entry.chatId, envelope: entry.envelope, senderDeviceId: entry.senderDeviceId });
    } else if (entry.kind === 'receipt') {
      receipts.push({ chatId: entry.chatId, messageId: entry.messageId, status: entry.status });
    } else if (entry.kind === 'tombstone') {
      tombstones.push({ chatId: entry.chatId, messageId: entry.messageId });
    }
  }
  sendJson(res, 200, { records, receipts, tombstones, cursor: state.seq });
}

export const syncRoutes = [{ method: 'GET', prefix: '/api/sync/', handler: sync }];
