// The relay's ICE servers for a new peer connection, looked up for every call.
import { DEFAULT_RELAY_URL, toHttpBase } from '../relay/relayUrl';

export const NO_TOKEN_ERROR = 'Relay token is required for call ICE config.';

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => v !== null && typeof v === 'object' && !Array.isArray(v);

function readIceServer(v: unknown): RTCIceServer | null {
  if (!isObject(v)) return null;
  const urls = v.urls;
  const okUrls = typeof urls === 'string' || (Array.isArray(urls) && urls.length > 0 && urls.every((u) => typeof u === 'string'));
  if (!okUrls) return null;
  if ((v.username !== undefined && typeof v.username !== 'string') || (v.credential !== undefined && typeof v.credential !== 'string')) {
    return null;
  }
  const server: RTCIceServer = { urls: urls as string | string[] };
  if (typeof v.username === 'string') server.username = v.username;
  if (typeof v.credential === 'string') server.credential = v.credential;
  return server;
}

/** The answer's `iceServers` (its other keys are not ours to use), or null for another shape. */
export function readIceServers(v: unknown): RTCIceServer[] | null {
  if (!isObject(v)) return null;
  if (v.iceServers === undefined) return [];
  if (!Array.isArray(v.iceServers)) return null;
  const servers: RTCIceServer[] = [];
  for (const entry of v.iceServers) {
    const server = readIceServer(entry);
    if (!server) return null;
    servers.push(server);
  }
  return servers;
}

export async function fetchIceServers(serverUrl: string | null, token: string | null): Promise<RTCIceServer[]> {
  if (!token) throw new Error(NO_TOKEN_ERROR);
  const url = `${toHttpBase(serverUrl ?? DEFAULT_RELAY_URL)}/api/webrtc/ice-servers`;
  const res = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
  if (!res.ok) throw new Error(`ICE lookup failed: ${await res.text()}`);
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    throw new Error('ICE lookup failed: the answer is not JSON');
  }
  const servers = readIceServers(body);
  if (!servers) throw new Error('ICE lookup failed: the answer has no list of ICE servers');
  return servers;
}
