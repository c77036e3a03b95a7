// The test relay: one HTTP server on the loopback address with the relay's API, its /ws
// socket endpoint and (when asked for) the test switches. Everything is kept in memory.
import http from 'node:http';
import { WebSocketServer } from 'ws';
import { HttpError, applyCors, makeOriginCheck, sendJson, sendText } from './http.js';
import { countRequest, createState, sessionOf } from './state.js';
import { onSocketMessage } from './socket.js';
import { walletRoutes } from './routes/wallet.js';
import { deviceRoutes } from './routes/devices.js';
import { syncRoutes } from './routes/sync.js';
import { qivRoutes } from './routes/qiv/index.js';
import { chatRoutes } from './routes/chats.js';
import { callLabRoutes } from './routes/callLab.js';
import { qivControlRoutes } from './routes/qiv/control.js';
import { closeSockets, controlRoutes, injectFrame, stats } from './routes/control.js';
import { deleteMessage } from './socket.js';
import { iceControlRoutes, iceRoutes } from './routes/iceServers.js';
import { readFileSync } from 'node:fs';

// The client refuses, before sending, a message whose frame would be larger: one number for both.
export const MAX_FRAME_BYTES = JSON.parse(readFileSync(new URL('../../../web/src/relay/relayLimits.json', import.meta.url), 'utf8')).maxFrameBytes;

// Loopback only: the relay is a stand-in for tests and local sessions, never a public server.
export const RELAY_HOST = '127.0.0.1';

const healthRoutes = [{ method: 'GET', path: '/health', handler: ({ res }) => sendJson(res, 200, { ok: true }) }];

function matches(route, pathname) {
  return route.path !== undefined ? route.path === pathname : pathname.startsWith(route.prefix);
}

// A failure switch answers in place of the route; a count lets it pass again after that many.
function takeFailure(switches, pathname) {
  for (const [route, failure] of switches.failures) {
    const hit = route === pathname || (route.endsWith('/') && pathname.startsWith(route));
    if (!hit) continue;
    if (failure.count !== null) {
      failure.count -= 1;
      if (failure.count <= 0) switches.failures.delete(route);
    }
    return failure;
  }
  return null;
}

function rejectUpgrade(socket, status, text) {
  socket.end(
    `HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? 'Error'}\r\n` +
      'Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n' +
      `Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`,
  );
}

export async function startRelay({ port = 0, control = false, allowOrigins = [], tokenTtlMs } = {}) {
  const state = createState({ tokenTtlMs });
  const switches = { failures: new Map(), dropPongs: false, iceAnswer: null };
  const originAllowed = makeOriginCheck(allowOrigins);
  const relay = { state, switches };
  const routes = [
    ...healthRoutes,
    ...walletRoutes,
    ...deviceRoutes,
    ...syncRoutes,
    ...qivRoutes,
    ...chatRoutes,
    ...iceRoutes(relay),
    ...callLabRoutes,
    ...(control ? [...controlRoutes(relay), ...qivControlRoutes, ...iceControlRoutes(relay)] : []),
  ];

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, `http://${RELAY_HOST}`);
    countRequest(state, req.method, url.pathname);
    applyCors(req, res, originAllowed);
    try {
      if (req.headers.origin !== undefined && !originAllowed(req.headers.origin)) {
        throw new HttpError(403, 'origin not allowed');
      }
      if (req.method === 'OPTIONS') {
        res.writeHead(204);
        res.end();
        return;
      }
      const failure = url.pathname.startsWith('/__control/') ? null : takeFailure(switches, url.pathname);
      if (failure) return sendText(res, failure.status, failure.body);
      const candidates = routes.filter((r) => matches(r, url.pathname));
      if (candidates.length === 0) throw new HttpError(404, 'not found');
      const route = candidates.find((r) => r.method === req.method);
      if (!route) throw new HttpError(405, 'method not allowed');
      await route.handler({ req, res, url, state, relay });
    } catch (error) {
      if (res.headersSent) return res.destroy();
      if (error instanceof HttpError) sendText(res, error.status, error.message);
      else sendText(res, 500, 'internal relay error');
    }
  });

  // An idle connection is left for the client to close. Closing it here after Node's 5 s races a
  // client whose event loop was busy (a test rendering on a loaded machine): it sends its next
  // request on the socket being closed and reads "other side closed".
  server.keepAliveTimeout = 30_000;

  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME_BYTES });
  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, `http://${RELAY_HOST}`);
    countRequest(state, 'WS', url.pathname);
    if (url.pathname !== '/ws') return rejectUpgrade(socket, 404, 'not found');
    if (!originAllowed(req.headers.origin)) return rejectUpgrade(socket, 403, 'origin not allowed');
    const failure = takeFailure(switches, '/ws');
    if (failure) return rejectUpgrade(socket, failure.status, failure.body);
    const probe = url.searchParams.get('probe') === '1';
    const deviceId = url.searchParams.get('deviceId');
    const session = probe ? null : sessionOf(state, url.searchParams.get('token'), deviceId);
    if (!probe && !session) return rejectUpgrade(socket, 401, 'invalid token or device');
    wss.handleUpgrade(req, socket, head, (ws) => {
      const client = {
        ws,
        probe,
        wallet: session?.wallet ?? null,
        deviceId: session?.deviceId ?? null,
        subs: new Set(),
      };
      state.sockets.add(client);
      ws.on('message', (data) => onSocketMessage(state, switches, client, data));
      ws.on('close', () => state.sockets.delete(client));
      ws.on('error', () => ws.terminate());
    });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, RELAY_HOST, resolve);
  });
  const actualPort = server.address().port;

  return {
    port: actualPort,
    httpUrl: `http://${RELAY_HOST}:${actualPort}`,
    wsUrl: `ws://${RELAY_HOST}:${actualPort}`,
    state,
    switches,
    stats: () => stats(state),
    closeSockets: (opts) => closeSockets(state, opts),
    injectFrame: (opts) => injectFrame(state, opts),
    deleteMessage: (chatId, messageId) => deleteMessage(state, chatId, messageId),
    close: () =>
      new Promise((resolve) => {
        for (const client of state.sockets) client.ws.terminate();
        wss.close();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
