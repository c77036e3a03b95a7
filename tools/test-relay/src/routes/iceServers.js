// The ICE servers for a call. The relay names no STUN or TURN server of its own: a call
// between two pages on this machine needs only host candidates, and a server elsewhere would
// send traffic off the machine. Tests choose the answer with the --control switch below;
// a failing answer comes from /__control/fail on this route.
import { HttpError, readJson, sendJson } from '../http.js';
import { walletOfToken } from '../state.js';

export const ICE_PATH = '/api/webrtc/ice-servers';

export const DEFAULT_ICE_ANSWER = Object.freeze({
  iceServers: [],
  source: 'test-relay',
  turnEnabled: false,
  ttlSeconds: 3600,
  warning: 'No STUN or TURN servers configured; calls use host candidates only',
});

function bearerToken(req) {
  const header = req.headers.authorization;
  if (typeof header !== 'string') return null;
  const match = /^Bearer (\S+)$/.exec(header.trim());
  return match ? match[1] : null;
}

// A list in the standard WebRTC form: each entry has `urls` (one text or a list of texts),
// optionally `username` and `credential`.
function checkIceServers(list) {
  if (!Array.isArray(list)) throw new HttpError(400, 'iceServers must be a list');
  for (const entry of list) {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) {
      throw new HttpError(400, 'each ICE server must be an object');
    }
    const urls = Array.isArray(entry.urls) ? entry.urls : [entry.urls];
    if (urls.length === 0 || !urls.every((u) => typeof u === 'string' && /^(stun|stuns|turn|turns):/.test(u))) {
      throw new HttpError(400, 'each ICE server needs stun: or turn: urls');
    }
    for (const key of ['username', 'credential']) {
      if (entry[key] !== undefined && typeof entry[key] !== 'string') throw new HttpError(400, `${key} must be text`);
    }
  }
  return list;
}

export function answerFrom(body) {
  const answer = { ...DEFAULT_ICE_ANSWER, iceServers: checkIceServers(body.iceServers ?? []) };
  if (body.turnEnabled !== undefined) {
    if (typeof body.turnEnabled !== 'boolean') throw new HttpError(400, 'turnEnabled must be a bool');
    answer.turnEnabled = body.turnEnabled;
  } else {
    answer.turnEnabled = answer.iceServers.some((s) =>
      (Array.isArray(s.urls) ? s.urls : [s.urls]).some((u) => u.startsWith('turn')),
    );
  }
  if (body.source !== undefined) {
    if (typeof body.source !== 'string') throw new HttpError(400, 'source must be text');
    answer.source = body.source;
  }
  if (body.ttlSeconds !== undefined) {
    if (!Number.isInteger(body.ttlSeconds) || body.ttlSeconds < 0) {
      throw new HttpError(400, 'ttlSeconds must be a whole number');
    }
    answer.ttlSeconds = body.ttlSeconds;
  }
  if (body.warning !== undefined) {
    if (body.warning !== null && typeof body.warning !== 'string') throw new HttpError(400, 'warning must be text or null');
    answer.warning = body.warning;
  } else {
    answer.warning = answer.iceServers.length === 0 ? DEFAULT_ICE_ANSWER.warning : null;
  }
  return answer;
}

export function iceRoutes(relay) {
  return [
    {
      method: 'GET',
      path: ICE_PATH,
      handler: ({ req, res, state }) => {
        if (!walletOfToken(state, bearerToken(req))) throw new HttpError(401, 'invalid or expired token');
        sendJson(res, 200, relay.switches.iceAnswer ?? DEFAULT_ICE_ANSWER);
      },
    },
  ];
}

export function iceControlRoutes(relay) {
  return [
    {
      method: 'POST',
      path: '/__control/ice-servers',
      handler: async ({ req, res }) => {
        const body = await readJson(req);
        relay.switches.iceAnswer = body.reset === true ? null : answerFrom(body);
        sendJson(res, 200, relay.switches.iceAnswer ?? DEFAULT_ICE_ANSWER);
      },
    },
  ];
}
