import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { chatStore } from './chatStore';
import { flushStores, persistOptions, pick } from './persistence';
import { bool, count, field, finite, orNull, text, type FieldReaders } from './storedShape';
import { makePinHash, pinMatches } from './pinDigest';

export const PIN_MAX_ATTEMPTS = 3;
export const PIN_LOCKOUT_STEPS_MS = [30_000, 300_000, 1_800_000] as const;

export type FlowState = 'splash' | 'welcome' | 'register' | 'login' | 'authenticated';

export interface AuthFields {
  flowState: FlowState | (string & {});
  userName: string | null;
  userAvatar: string | null;
  walletAddress: string | null;
  deviceId: string | null;
  deviceAlias: string | null;
  relayToken: string | null;
  sessionExpiry: number | null;
  pinHash: string | null;
  biometricEnabled: boolean;
  locked: boolean;
  pinAttempts: number;
  lockoutUntil: number | null;
}

export interface AuthActions {
  setFlowState(flowState: FlowState | (string & {})): void;
  setProfile(name: string | null, avatar?: string | null): void;
  setWallet(address: string | null): void;
  setSession(token: string | null, lifetimeMs: number): void;
  /** Forgets the relay token, so the session bootstrap logs in again. */
  clearSession(): void;
  setDeviceId(deviceId: string | null, alias?: string): void;
  setPin(pin: string): void;
  verifyPin(pin: string): boolean;
  setBiometric(enabled: boolean): void;
  lock(): void;
  /**
   * Clears the lock and the wrong-entry count. With the PIN the back end has just accepted, the
   * digest kept here follows it (a restore can bring back an older PIN).
   */
  unlock(acceptedPin?: string): void;
  recordFailedAttempt(): void;
  logout(): void;
}

export type AuthState = AuthFields & AuthActions;

export const initialAuthFields = (): AuthFields => ({
  flowState: 'splash',
  userName: null,
  userAvatar: null,
  walletAddress: null,
  deviceId: null,
  deviceAlias: null,
  relayToken: null,
  sessionExpiry: null,
  pinHash: null,
  biometricEnabled: false,
  locked: false,
  pinAttempts: 0,
  lockoutUntil: null,
});

/** Every field but the relay token, in table order. */
const STORED_AUTH_FIELDS = [
  'flowState',
  'userName',
  'userAvatar',
  'walletAddress',
  'deviceId',
  'deviceAlias',
  'sessionExpiry',
  'pinHash',
  'biometricEnabled',
  'locked',
  'pinAttempts',
  'lockoutUntil',
] as const;

type StoredAuth = Pick<AuthFields, (typeof STORED_AUTH_FIELDS)[number]>;

const textOrNull = field(orNull(text));
const timeOrNull = field(orNull(finite));

/** The shape of each stored field; a field that does not have it keeps its default. */
export const AUTH_READERS: FieldReaders<StoredAuth> = {
  flowState: field(text),
  userName: textOrNull,
  userAvatar: textOrNull,
  walletAddress: textOrNull,
  deviceId: textOrNull,
  deviceAlias: textOrNull,
  sessionExpiry: timeOrNull,
  pinHash: textOrNull,
  biometricEnabled: field(bool),
  locked: field(bool),
  pinAttempts: field(count),
  lockoutUntil: timeOrNull,
};

/** The lockout after `attempts` consecutive wrong entries, or null. */
export function lockoutAfter(attempts: number, now: number): number | null {
  if (attempts < PIN_MAX_ATTEMPTS) return null;
  return now + PIN_LOCKOUT_STEPS_MS[Math.min(attempts - PIN_MAX_ATTEMPTS, PIN_LOCKOUT_STEPS_MS.length - 1)];
}

/**
 * The back end starts locked at every start, and the cached chats must not show without the
 * PIN either: a start that finds the user signed in opens the login screen, as after a lock
 * (the lock-out state as stored).
 */
export function lockedAfterRestart<T extends Pick<AuthFields, 'flowState' | 'locked'>>(state: T): T {
  return state.flowState === 'authenticated' ? { ...state, flowState: 'login', locked: true } : state;
}

function authPersistOptions() {
  const options = persistOptions<AuthState, StoredAuth>('vesk-auth', AUTH_READERS, (s) => pick(s, STORED_AUTH_FIELDS));
  const merge = options.merge!;
  return { ...options, merge: (persisted: unknown, current: AuthState) => lockedAfterRestart(merge(persisted, current)) };
}

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => {
      const countWrongEntry = () =>
        set((s) => {
          const attempts = s.pinAttempts + 1;
          return { pinAttempts: attempts, lockoutUntil: lockoutAfter(attempts, Date.now()) };
        });
      return {
        ...initialAuthFields(),
        setFlowState: (flowState) => set({ flowState }),
        setProfile: (name, avatar = null) => set({ userName: name, userAvatar: avatar ?? null }),
        setWallet: (address) => set({ walletAddress: address }),
        setSession: (token, lifetimeMs) => set({ relayToken: token, sessionExpiry: Date.now() + lifetimeMs }),
        clearSession: () => set({ relayToken: null, sessionExpiry: null }),
        setDeviceId: (deviceId, alias) => set(alias === undefined ? { deviceId } : { deviceId, deviceAlias: alias }),
        setPin: (pin) => set({ pinHash: makePinHash(pin), pinAttempts: 0, lockoutUntil: null }),
        verifyPin: (pin) => {
          const s = get();
          if (s.lockoutUntil !== null && Date.now() < s.lockoutUntil) return false;
          if (!pinMatches(s.pinHash, pin)) {
            countWrongEntry();
            return false;
          }
          set({ pinAttempts: 0, lockoutUntil: null, locked: false });
          return true;
        },
        setBiometric: (enabled) => set({ biometricEnabled: enabled }),
        lock: () => {
          set({ locked: true, relayToken: null, flowState: 'login' });
          flushStores();
        },
        unlock: (acceptedPin) =>
          set((s) => ({
            locked: false,
            pinAttempts: 0,
            lockoutUntil: null,
            ...(acceptedPin !== undefined && !pinMatches(s.pinHash, acceptedPin) ? { pinHash: makePinHash(acceptedPin) } : {}),
          })),
        recordFailedAttempt: countWrongEntry,
        logout: () => {
          flushStores();
          chatStore.getState().clearAll();
          set({ ...initialAuthFields(), flowState: 'welcome' });
          flushStores();
        },
      };
    },
    authPersistOptions(),
  ),
);

export const authStore = useAuthStore;
