// The relay field of the settings screen: probing a typed URL, and the rules a URL must meet
// before it is saved as the relay of every later session.
import { isDesktopRuntime } from '../../bridge';
import { errorText } from '../../text/errorText';
import { DEFAULT_RELAY_URL, toHttpBase } from '../../relay/relayUrl';
import { disconnectRelay, updateRelayServerUrl } from '../../relay/relayConnection';
import { authStore, settingsStore } from '../../stores';

export const RELAY_TEST_TIMEOUT_MS = 5_000;

export interface RelayResult {
  ok: boolean;
  text: string;
}

/** The socket a test opens: "http" becomes "ws" and trailing slashes go, as the session does it. */
export function probeUrl(field: string): string {
  return `${field.trim().replace(/^http/, 'ws').replace(/\/+$/, '')}/ws?probe=1`;
}

/**
 * Opens the relay's probe socket and answers how it went; nothing is stored. A URL that Save
 * would refuse is refused here with the same words, before any socket.
 */
export function testRelayConnection(field: string, timeoutMs = RELAY_TEST_TIMEOUT_MS): Promise<RelayResult> {
  const refusal = relayUrlRefusal(field.trim());
  if (refusal) return Promise.resolve({ ok: false, text: refusal });
  return new Promise((resolve) => {
    let socket: WebSocket;
    try {
      socket = new WebSocket(probeUrl(field));
    } catch (error) {
      const message = errorText(error);
      resolve({ ok: false, text: message || 'Invalid URL' });
      return;
    }
    let done = false;
    const finish = (result: RelayResult) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve(result);
    };
    const timer = setTimeout(() => {
      socket.close();
      finish({ ok: false, text: 'Timed out after 5s' });
    }, timeoutMs);
    socket.onopen = () => {
      socket.close();
      finish({ ok: true, text: 'Reachable' });
    };
    socket.onerror = () => finish({ ok: false, text: 'Could not connect' });
  });
}

function isLoopbackHost(hostname: string): boolean {
  const h = hostname.toLowerCase();
  return h === 'localhost' || h.endsWith('.localhost') || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(h) || h === '[::1]';
}

function httpOrigin(url: string): string | null {
  try {
    return new URL(toHttpBase(url)).origin;
  } catch {
    return null;
  }
}

/**
 * Why a URL may not become the relay, or null when it may. Plain ws/http is kept to this
 * machine (the token and every message would cross the network unencrypted); the desktop
 * window's policy admits plain HTTP to 127.0.0.1 and localhost only, so another loopback
 * name there would fail its login, sync and names without a word.
 */
export function relayUrlRefusal(url: string, desktop = isDesktopRuntime()): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return 'Not a relay URL.';
  }
  if (!['ws:', 'wss:', 'http:', 'https:'].includes(parsed.protocol) || parsed.hostname === '') return 'Not a relay URL.';
  const plain = parsed.protocol === 'ws:' || parsed.protocol === 'http:';
  if (plain && !isLoopbackHost(parsed.hostname)) return 'Use wss:// for a relay on another machine.';
  if (desktop && plain && parsed.hostname !== '127.0.0.1' && parsed.hostname !== 'localhost') {
    return 'This window reaches a relay on this machine as 127.0.0.1 or localhost.';
  }
  return null;
}

export const SAVED_RECONNECTING = 'Saved. Reconnecting...';

export interface SavedLine {
  tone: 'good' | 'warn';
  text: string;
}

/**
 * The line under a saved URL, as the session moves: on its way, connected, or held up by the
 * failure the section shows above it.
 */
export function savedLine(status: string, failure: string | null): SavedLine {
  if (status === 'connected') return { tone: 'good', text: 'Saved. Connected.' };
  if (failure) return { tone: 'warn', text: 'Saved. Not connected.' };
  return { tone: 'good', text: SAVED_RECONNECTING };
}

/** Stores the relay URL and moves the session there; answers the line to show. */
export function saveRelayUrl(field: string): RelayResult {
  const url = field.trim();
  const refusal = relayUrlRefusal(url);
  if (refusal) return { ok: false, text: refusal };
  const previous = settingsStore.getState().relayServerUrl ?? DEFAULT_RELAY_URL;
  settingsStore.getState().setRelayServerUrl(url);
  if (httpOrigin(previous) !== httpOrigin(url)) {
    // A token belongs to the relay that issued it: another relay would refuse every reconnect.
    // Without one, the session bootstrap logs in at the new relay with the stored wallet key.
    disconnectRelay();
    authStore.getState().clearSession();
  }
  updateRelayServerUrl(url);
  return { ok: true, text: SAVED_RECONNECTING };
}
