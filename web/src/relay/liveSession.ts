// The one socket to the relay the app keeps, and the session it works for.
import { authStore, relayStore } from '../stores';
import { RelayClient } from './relayClient';

export const relayClient = new RelayClient();

// The session has one owner: the auth store holds its token and device id, the relay store
// the server and device of the live connection (written only by connectRelay) and its status.
// Nothing here keeps a copy of either.
export interface LiveSession {
  serverUrl: string;
  token: string;
  deviceId: string;
}

/** The connection the relay modules work for: from connectRelay until disconnectRelay. */
export function liveSession(): LiveSession | null {
  const { status, serverUrl, deviceId } = relayStore.getState();
  const token = authStore.getState().relayToken;
  if (status === 'disconnected' || !serverUrl || !deviceId || !token) return null;
  return { serverUrl, token, deviceId };
}
