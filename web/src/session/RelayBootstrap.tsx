// Keeps a relay session while the user is signed in: logs in with the stored wallet key,
// registers this device, opens the socket and syncs periodically. A login the relay did not
// answer is tried again with the socket's own back-off. The auto-lock is AutoLock's, apart from
// all of this.
import { useEffect, useRef } from 'react';
import { backendApi, isDesktopRuntime } from '../bridge';
import { errorText } from '../text/errorText';
import { authStore, relayStore, useAuthStore, useChatStore, useRelayStore, useSettingsStore } from '../stores';
import { connectRelay, disconnectRelay, onReconnectAsked, subscribeAllChats } from '../relay/relayConnection';
import { reconnectDelay } from '../relay/relayClient';
import { syncFromRelay } from '../relay/relaySync';
import { onSessionRefused } from '../relay/sessionCheck';
import { DEFAULT_RELAY_URL, isUuid, toHttpBase } from '../relay/relayUrl';
import { DEFAULT_DEVICE_NAME, DEFAULT_SESSION_MS, authenticateWallet, registerDevice } from '../relay/walletLogin';

export const SYNC_INTERVAL_MS = 20_000;

/** Why a plain browser stays off the relay after a reload, and what the user can do. */
export const BROWSER_NO_WALLET_KEY =
  'Off the relay: this browser keeps no wallet key across a reload, so it cannot sign in to the relay. To message again, sign out and register here anew (a new wallet), or use the desktop app, which keeps its key.';

/** The reason a login failed, in words: a request that got no answer at all is a relay not reached. */
export function loginFailureText(serverUrl: string, error: unknown): string {
  const reason = error instanceof TypeError ? `the relay at ${toHttpBase(serverUrl)} did not answer` : errorText(error) || 'no reason given';
  return `Could not sign in to the relay: ${reason}. Trying again…`;
}

interface AttemptInput {
  serverUrl: string;
  token: string | null;
  deviceAlias: string | null;
  userName: string | null;
  /** False once the session this attempt was started for has ended (a lock, a sign-out) or a newer attempt began. */
  isCurrent(): boolean;
}

/** How an attempt ended: with a session (or a newer attempt), without a wallet key, or with the error to retry after. */
type AttemptOutcome = { kind: 'done' } | { kind: 'no-key' } | { kind: 'failed'; error: unknown };

async function runAttempt({ serverUrl, token, deviceAlias, userName, isCurrent }: AttemptInput): Promise<AttemptOutcome> {
  try {
    const base = toHttpBase(serverUrl);
    const deviceName = deviceAlias || userName || DEFAULT_DEVICE_NAME;
    if (token) {
      const { deviceId } = await registerDevice(base, { token, deviceName });
      if (isCurrent()) authStore.getState().setDeviceId(deviceId, deviceName);
      return { kind: 'done' };
    }
    const key = await backendApi.loadWalletKey();
    if (!isCurrent()) return { kind: 'done' };
    if (!key) return { kind: 'no-key' }; // no stored wallet: the front end stays off the relay
    const session = await authenticateWallet(base, key);
    if (!isCurrent()) return { kind: 'done' };
    const { deviceId } = await registerDevice(base, { token: session.token, deviceName });
    // A login that outlived its session (the app locked meanwhile) must not revive it: unlocking
    // starts a login of its own.
    if (!isCurrent()) return { kind: 'done' };
    // Written together, after both requests, so the socket opens once with a consistent session.
    const auth = authStore.getState();
    auth.setWallet(session.walletAddress);
    auth.setSession(session.token, session.expiresInMs ?? DEFAULT_SESSION_MS);
    auth.setDeviceId(deviceId, deviceName);
    return { kind: 'done' };
  } catch (error) {
    console.warn('[RelayBootstrap] desktop relay session bootstrap failed', error);
    return { kind: 'failed', error };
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
  // One attempt per (server, wallet, mode), retried after a failure until it succeeds, one of
  // them changes or the session ends.
  const lastAttemptKey = useRef<string | null>(null);
  // Counts ended sessions and started attempts; an attempt whose number is no longer the latest stores nothing.
  const attemptEpoch = useRef(0);
  // The retry of a failed attempt, its number in the back-off, the reason shown meanwhile, and
  // the way to run it at once.
  const retry = useRef<{ timer: ReturnType<typeof setTimeout> | null; count: number; reason: string | null; now: (() => void) | null }>({
    timer: null,
    count: 0,
    reason: null,
    now: null,
  });

  const stopRetrying = () => {
    if (retry.current.timer) clearTimeout(retry.current.timer);
    retry.current = { timer: null, count: 0, reason: null, now: null };
  };

  useEffect(() => {
    // A relay failure never leaves this effect: it becomes the relay's status and reason, not an
    // error of the page.
    try {
      if (flowState !== 'authenticated' || !walletAddress) {
        lastAttemptKey.current = null;
        attemptEpoch.current += 1;
        stopRetrying();
        disconnectRelay();
        return;
      }
      const serverUrl = relayServerUrl ?? DEFAULT_RELAY_URL;
      if (relayToken && deviceId && isUuid(deviceId)) {
        stopRetrying();
        connectRelay(serverUrl, relayToken, deviceId);
        return;
      }
      disconnectRelay();
      const key = [serverUrl, walletAddress, relayToken ? 'register' : 'login'].join(':');
      if (key === lastAttemptKey.current) {
        // The same attempt runs or waits for its retry: its reason stays shown.
        if (retry.current.reason) relayStore.getState().setFailure(retry.current.reason);
        return;
      }
      stopRetrying();
      lastAttemptKey.current = key;
      const epoch = ++attemptEpoch.current;
      const isCurrent = () => attemptEpoch.current === epoch;
      const attempt = async (): Promise<void> => {
        retry.current.now = null;
        const outcome = await runAttempt({ serverUrl, token: relayToken, deviceAlias, userName, isCurrent });
        if (outcome.kind === 'done' || !isCurrent()) return;
        if (outcome.kind === 'no-key') {
          // The desktop app keeps its key, so only a browser meets this after a reload: the user
          // is told why, and nothing is retried.
          if (isDesktopRuntime()) return;
          retry.current.reason = BROWSER_NO_WALLET_KEY;
          relayStore.getState().setFailure(BROWSER_NO_WALLET_KEY);
          return;
        }
        const reason = loginFailureText(serverUrl, outcome.error);
        relayStore.getState().setFailure(reason);
        const delay = reconnectDelay(retry.current.count);
        const again = () => {
          if (retry.current.timer) clearTimeout(retry.current.timer);
          retry.current.timer = null;
          if (isCurrent()) void attempt();
        };
        retry.current = { timer: setTimeout(again, delay), count: retry.current.count + 1, reason, now: again };
      };
      void attempt();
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

  // "Go Online" while a failed login waits for its retry tries it at once.
  useEffect(() => onReconnectAsked(() => retry.current.now?.()), []);

  useEffect(() => () => stopRetrying(), []);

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
