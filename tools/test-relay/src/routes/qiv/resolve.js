// GET /api/qiv/resolve/<name>
import { HttpError, sendJson } from '../../http.js';
import { NOT_FOUND } from '../../qiv/state.js';
import { nameFrom } from './common.js';

const PREFIX = '/api/qiv/resolve/';

function resolve({ res, url, state }) {
  let raw;
  try {
    raw = decodeURIComponent(url.pathname.slice(PREFIX.length));
  } catch {
    throw new HttpError(400, 'name is not URL-encoded text');
  }
  const name = nameFrom(raw);
  const record = state.qiv.names.get(name);
  if (!record) throw new HttpError(404, `${NOT_FOUND}: ${name}`);
  sendJson(res, 200, { record, source: state.qiv.source });
}

export const resolveRoute = { method: 'GET', prefix: PREFIX, handler: resolve };
