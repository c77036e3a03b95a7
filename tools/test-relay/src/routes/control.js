// Test switches, served only when the relay was started with them enabled.
import { HttpError, readJson, requireText, sendJson } from '../http.js';
import { resetState } from '../state.js';
import { deleteMessage, sendFrame } from '../socket.js';

function targets(state, { deviceId, chatId }) {
  return [...state.sockets].filter(
    (c) => (deviceId == null || c.deviceId === deviceId) && (chatId == null || c.subs.has(chatId)),
  );
}

export function closeSockets(state, { deviceId = null, code = 1012, terminate = false } = {}) {
  const chosen = targets(state, { deviceId });
  for (const client of chosen) {
    if (terminate) client.ws.terminate();
    else client.ws.close(code, 'closed by test switch');
  }
  return chosen.length;
}

export function injectFrame(state, { frame, deviceId = null, chatId = null }) {
  let sent = 0;
  for (const client of targets(state, { deviceId, chatId })) {
    if (sendFrame(client, frame)) sent += 1;
  }
  return sent;
}

export function stats(state) {
  return {
    requests: Object.fromEntries(state.requestCounts),
    devices: [...state.devices.entries()].map(([deviceId, d]) => ({
      deviceId,
      wallet: d.wallet,
      deviceName: d.deviceName,
      platform: d.platform,
      kexPublicKey: d.kexPublicKey,
    })),
    sockets: [...state.sockets].map((c) => ({ deviceId: c.deviceId, probe: c.probe, subs: [...c.subs] })),
    records: state.log.filter((e) => e.kind === 'record').length,
    cursor: state.seq,
  };
}

function optionalText(body, key) {
  return requireText(body, key, { optional: true });
}

export function controlRoutes(relay) {
  const { state, switches } = relay;
  const post = (path, handler) => ({
    method: 'POST',
    path,
    handler: async (ctx) => sendJson(ctx.res, 200, await handler(await readJson(ctx.req))),
  });
  return [
    post('/__control/fail', (body) => {
      const route = requireText(body, 'route');
      const status = body.status ?? 500;
      if (!Number.isInteger(status) || status < 400 || status > 599) {
        throw new HttpError(400, 'status must be an HTTP error status');
      }
      const count = body.count ?? null;
      if (count !== null && !(Number.isInteger(count) && count > 0)) {
        throw new HttpError(400, 'count must be a positive integer');
      }
      switches.failures.set(route, { status, body: optionalText(body, 'body') ?? 'failed by test switch', count });
      return { ok: true };
    }),
    post('/__control/unfail', (body) => {
      const route = optionalText(body, 'route');
      if (route === null) switches.failures.clear();
      else switches.failures.delete(route);
      return { ok: true };
    }),
    post('/__control/drop-pongs', (body) => {
      switches.dropPongs = body.on !== false;
      return { ok: true, dropPongs: switches.dropPongs };
    }),
    post('/__control/close-sockets', (body) => ({
      closed: closeSockets(state, {
        deviceId: optionalText(body, 'deviceId'),
        code: Number.isInteger(body.code) ? body.code : 1012,
        terminate: body.terminate === true,
      }),
    })),
    post('/__control/inject', (body) => {
      if (body.frame === undefined) throw new HttpError(400, 'frame is required');
      return {
        sent: injectFrame(state, {
          frame: body.frame,
          deviceId: optionalText(body, 'deviceId'),
          chatId: optionalText(body, 'chatId'),
        }),
      };
    }),
    post('/__control/delete', (body) => ({
      sent: deleteMessage(state, requireText(body, 'chatId'), requireText(body, 'messageId')),
    })),
    post('/__control/reset', () => {
      closeSockets(state, { terminate: true });
      resetState(state);
      switches.failures.clear();
      switches.dropPongs = false;
      switches.iceAnswer = null;
      return { ok: true };
    }),
    { method: 'GET', path: '/__control/stats', handler: ({ res }) => sendJson(res, 200, stats(state)) },
  ];
}
