// GET /call-lab: a small page that shows the room, role, media mode and theme it was opened
// with, so a framed lab can be told apart. The query is shown as escaped text, never markup.

const KEYS = ['room', 'role', 'mode', 'theme'];

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function callLabPage({ res, url }) {
  const rows = KEYS.map((k) => `<dt>${k}</dt><dd data-key="${k}">${escapeHtml(url.searchParams.get(k) ?? '')}</dd>`).join('');
  const body =
    '<!doctype html><html><head><meta charset="utf-8"><title>Call Lab</title>' +
    '<style>body{font:14px sans-serif;background:#07100c;color:#d7e2dc;margin:16px}dt{color:#63f3a7}</style>' +
    `</head><body><h1>Call Lab</h1><dl>${rows}</dl></body></html>`;
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(body);
}

export const callLabRoutes = [{ method: 'GET', path: '/call-lab', handler: callLabPage }];
