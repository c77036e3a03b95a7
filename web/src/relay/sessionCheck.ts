// A relay that restarted without its sessions refuses the token on every reconnect; the socket
// only sees the close. Asking the sync endpoint tells a refused session from a relay still down.
import { liveSession } from './liveSession';
import { syncRequest } from './relaySync';

type SessionRefusedListener = () => void;
const sessionRefusedListeners = new Set<SessionRefusedListener>();
let checkingSession = false;

/** Calls `listener` when the relay refuses the current token and device: a new login is needed. */
export function onSessionRefused(listener: SessionRefusedListener): () => void {
  sessionRefusedListeners.add(listener);
  return () => sessionRefusedListeners.delete(listener);
}

export async function checkSession(): Promise<void> {
  const live = liveSession();
  if (!live || checkingSession) return;
  checkingSession = true;
  try {
    const res = await fetch(syncRequest(live).url);
    if (res.status !== 401 || liveSession()?.token !== live.token) return;
    console.warn('[relay] the relay refused this session; logging in again');
    for (const l of [...sessionRefusedListeners]) l();
  } catch {
    // Still unreachable: the next reconnect asks again.
  } finally {
    checkingSession = false;
  }
}
