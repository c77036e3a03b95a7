// Small request and answer helpers shared by the routes.

export const MAX_BODY_BYTES = 64 * 1024;

export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

export function sendJson(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(body);
}

// Failures answer plain text: clients show the body after their own prefix.
export function sendText(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(text);
}

export async function readJson(req) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > MAX_BODY_BYTES) throw new HttpError(413, 'request body too large');
    chunks.push(chunk);
  }
  const text = Buffer.concat(chunks).toString('utf8');
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw new HttpError(400, 'request body is not JSON');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return value;
}

export function requireText(body, key, { max = 512, optional = false } = {}) {
  const value = body[key];
  if (value === undefined || value === null) {
    if (optional) return null;
    throw new HttpError(400, `${key} is required`);
  }
  if (typeof value !== 'string') throw new HttpError(400, `${key} must be text`);
  if (value.length > max) throw new HttpError(400, `${key} is too long`);
  return value;
}

// The page reaches the relay from its own origin: the desktop shell's scheme, or a page served
// on the loopback host (development server, end-to-end runs). Others get no CORS grant.
export function makeOriginCheck(extraOrigins = []) {
  const extra = new Set(extraOrigins);
  return (origin) => {
    if (origin === undefined) return true; // not a browser: nothing to grant or refuse
    if (extra.has('*') || extra.has(origin)) return true;
    let url;
    try {
      url = new URL(origin);
    } catch {
      return false;
    }
    if (url.protocol === 'vesk:') return true;
    return url.protocol === 'http:' && (url.hostname === '127.0.0.1' || url.hostname === 'localhost');
  };
}

export function applyCors(req, res, originAllowed) {
  const origin = req.headers.origin;
  if (origin === undefined || !originAllowed(origin)) return;
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, OPTIONS');
  res.setHeader('Access-Control-Allow-Headers', 'Content-Type, Authorization');
  res.setHeader('Access-Control-Max-Age', '600');
}
