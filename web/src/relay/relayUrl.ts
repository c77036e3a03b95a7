// Where the relay lives: its socket URL (settings, else the built-in default) and its HTTP base.
import { DEFAULT_RELAY_URL } from '../services/origins';

export { DEFAULT_RELAY_URL };

/** The relay's HTTP base: a leading "ws" becomes "http" ("wss" -> "https"), trailing slashes go. */
export function toHttpBase(url: string): string {
  return url.replace(/^ws/, 'http').replace(/\/+$/, '');
}

/**
 * The socket URL of a session. Trailing slashes are dropped here as in `toHttpBase`, so a saved
 * "wss://h/" opens "wss://h/ws" and not "wss://h//ws".
 */
export function relaySocketUrl(serverUrl: string, token: string, deviceId: string): string {
  const base = serverUrl.replace(/^http/, 'ws').replace(/\/+$/, '');
  return `${base}/ws?token=${encodeURIComponent(token)}&deviceId=${encodeURIComponent(deviceId)}`;
}

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** True for an 8-4-4-4-12 hexadecimal UUID of versions 1 to 8 with the standard variant. */
export function isUuid(text: string): boolean {
  return UUID_RE.test(text);
}
