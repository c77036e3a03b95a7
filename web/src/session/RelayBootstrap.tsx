// Keeps a relay session while the user is signed in: logs in with the stored wallet key,
// registers this device, opens the socket and syncs periodically. The auto-lock is AutoLock's,
// apart from all of this.
import { useEffect, useRef } from 'react';
import { backendApi } from '../bridge';
import { errorText } from '../text/errorText';
import { authStore, relayStore, useAuthStore, useChatStore, useRelayStore, useSettingsStore } from '../stores';
import { connectRelay, disconnectRelay, subscribeAllChats } from '../relay/relayConnection';
import { syncFromRelay } from '../relay/relaySync';
import { onSessionRefused } from '../relay/sessionCheck';
import { DEFAULT_RELAY_URL, isUuid, toHttpBase } from '../relay/relayUrl';
import { DEFAULT_DEVICE_NAME, DEFAULT_SESSION_MS, authenticateWallet, registerDevice } from '../relay/walletLogin';

export const SYNC_INTERVAL_MS = 20_000;

interface AttemptInput {
  serverUrl: string;
  token: string | null;
  deviceAlias: string | null;
  userName: string | null;
  /** False once the session this attempt was started for has ended (a lock, a sign-out) or a newer attempt began. */
  isCurrent(): boolean;
}

async function runAttempt({ serverUrl, token, deviceAlias, userName, isCurrent }: AttemptInput): Promise<void> {
  try {
    const base = toHttpBase(serverUrl);
    const deviceName = deviceAlias || userName || DEFAULT_DEVICE_NAME;
    if (token) {
      const { deviceId } = await registerDevice(base, { token, deviceName });
      if (isCurrent()) authStore.getState().setDeviceId(deviceId, deviceName);
      return;
    }
    const key = await backendApi.loadWalletKey();
    if (!key || !isCurrent()) return; // no stored wallet: the front end stays off the relay
    const session = await authenticateWallet(base, key);
    if (!isCurrent()) return;
    const { deviceId } = await registerDevice(base, { token: session.token, deviceName });
    // A login that outlived its session (the app locked meanwhile) must not revive it: unlocking
    // starts a login of its own.
    if (!isCurrent()) return;
    // Written together, after both requests, so the socket opens once with a consistent session.
    const auth = authStore.getState();
    auth.setWallet(session.walletAddress);
    auth.setSession(session.token, session.expiresInMs ?? DEFAULT_SESSION_MS);
    auth.setDeviceId(deviceId, deviceName);
  } catch (error) {
    console.warn('[RelayBootstrap] desktop relay session bootstrap failed', error);
  }
}

export function RelayBootstrap(): null {
  const flowState = useAuthStore((s) => s.flowState);
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const deviceId = useAuthStore((s) => s.deviceId);
  const deviceAlias = useAuthStore((s) => s.deviceAlias);
  const userName = useAuthStore((s) => s.userName);
  const relayToken = useAuthStore((s) => s.relayToken);
  const relayServerUrl = useSettingsStore((s) => s.relayServerUrl);
  const relayStatus = useRelayStore((s) => s.status);
  const chats = useChatStore((s) => s.chats);
  // One attempt per (server, wallet, mode): a failure is not retried until one of them changes
  // or the session ends.
  const lastAttemptKey = useRef<string | null>(null);
  // Counts ended sessions and started attempts; an attempt whose number is no longer the latest stores nothing.
  const attemptEpoch = useRef(0);

  useEffect(() => {
    // A relay failure never leaves this effect: it becomes the relay's status and reason, not an
    // error of the page.
    try {
      if (flowState !== 'authenticated' || !walletAddress) {
        lastAttemptKey.current = null;
        attemptEpoch.current += 1;
        disconnectRelay();
        return;
      }
      const serverUrl = relayServerUrl ?? DEFAULT_RELAY_URL;
      if (relayToken && deviceId && isUuid(deviceId)) {
        connectRelay(serverUrl, relayToken, deviceId);
        return;
      }
      disconnectRelay();
      const key = [serverUrl, walletAddress, relayToken ? 'register' : 'login'].join(':');
      if (key === lastAttemptKey.current) return;
      lastAttemptKey.current = key;
      const epoch = ++attemptEpoch.current;
      void runAttempt({ serverUrl, token: relayToken, deviceAlias, userName, isCurrent: () => attemptEpoch.current === epoch });
    } catch (error) {
      console.warn('[RelayBootstrap] relay session step failed', error);
      relayStore.getState().setStatus('disconnected');
      relayStore.getState().setFailure(`Relay session failed: ${errorText(error)}`);
    }
  }, [flowState, walletAddress, deviceId, deviceAlias, userName, relayToken, relayServerUrl]);

  // A relay that forgot this session (it restarted) refuses every reconnect: drop the token and
  // log in again, as a start would.
  useEffect(
    () =>
      onSessionRefused(() => {
        lastAttemptKey.current = null;
        authStore.setState({ relayToken: null });
      }),
    [],
  );

  useEffect(() => {
    if (flowState !== 'authenticated' || relayStatus !== 'connected') return;
    const timer = setInterval(() => void syncFromRelay(), SYNC_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [flowState, relayStatus]);

  useEffect(() => {
    if (relayStatus !== 'connected') return;
    try {
      subscribeAllChats();
    } catch (error) {
      console.warn('[RelayBootstrap] subscribing the chats failed', error);
    }
  }, [chats, relayStatus]);

  return null;
}

export default RelayBootstrap;
