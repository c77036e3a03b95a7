// PIN login: the back end checks the PIN (and unlocks); wrong entries lead to lock-outs.
import { useEffect, useRef, useState } from 'react';
import { backendApi } from '../../bridge';
import { Icon } from '../../components/Icon';
import { authStore, useAuthStore } from '../../stores';
import { LogoOrb } from '../onboarding/LogoOrb';
import { PinEntry } from '../onboarding/PinEntry';
import { wrongPinMessage } from '../onboarding/wrongPinMessage';
import '../onboarding/onboarding.css';

const NUDGE_MS = 400;
export const BIOMETRIC_PIN = '__biometric__';

/** "30s", or whole minutes rounded up ("5m") from 60 seconds on. */
export function formatLockout(remainingMs: number): string {
  const s = Math.ceil(remainingMs / 1000);
  return s < 60 ? `${s}s` : `${Math.ceil(s / 60)}m`;
}

export function LoginScreen() {
  const userName = useAuthStore((s) => s.userName);
  const pinHash = useAuthStore((s) => s.pinHash);
  const lockoutUntil = useAuthStore((s) => s.lockoutUntil);
  const biometricEnabled = useAuthStore((s) => s.biometricEnabled);
  const [entry, setEntry] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [remainingMs, setRemainingMs] = useState<number | null>(null);
  const [nudge, setNudge] = useState(false);
  const [checking, setChecking] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (lockoutUntil === null || lockoutUntil <= Date.now()) {
      setRemainingMs(null);
      return;
    }
    const tick = () => {
      const left = lockoutUntil - Date.now();
      if (left > 0) {
        setRemainingMs(left);
        return;
      }
      setRemainingMs(null);
      setError(null);
      clearInterval(timer);
    };
    const timer = setInterval(tick, 1_000);
    tick();
    return () => clearInterval(timer);
  }, [lockoutUntil]);

  const lockedOut = remainingMs !== null;

  const enter = (acceptedPin?: string) => {
    const auth = authStore.getState();
    auth.unlock(acceptedPin);
    auth.setFlowState('authenticated');
  };

  async function check(pin: string) {
    let accepted = false;
    try {
      accepted = (await backendApi.verifyPin(pin)) === true;
    } catch (e) {
      console.warn('[LoginScreen] verify_pin failed', e);
    }
    if (!mounted.current) return;
    if (accepted) {
      enter(pin);
    } else {
      const before = authStore.getState().pinAttempts;
      authStore.getState().recordFailedAttempt();
      setError(wrongPinMessage(before));
      setNudge(true);
      setTimeout(() => mounted.current && setNudge(false), NUDGE_MS);
    }
    setEntry('');
    setChecking(false);
  }

  const tryBiometrics = async () => {
    let accepted = false;
    try {
      accepted = (await backendApi.verifyPin(BIOMETRIC_PIN)) === true;
    } catch (e) {
      console.warn('[LoginScreen] biometric check failed', e);
    }
    if (!mounted.current) return;
    if (accepted) {
      enter();
      setEntry('');
    } else {
      setError('Biometric authentication failed.');
    }
  };

  const onChange = (next: string) => {
    setEntry(next);
    setError(null);
  };
  // One check at a time: the entry takes no keys until the back end has answered.
  const onEnd = (pin: string) => {
    setChecking(true);
    void check(pin);
  };

  let line = null;
  if (lockedOut) {
    line = (
      <p className="vk-login__line vk-login__line--lockout" role="alert">
        Locked out. Try again in {formatLockout(remainingMs)}.
      </p>
    );
  } else {
    line = (
      <p className="vk-login__line vk-login__line--error" role="alert">
        {error}
      </p>
    );
  }

  return (
    <div className="vk-onboard vk-onboard--login" data-testid="login-screen">
      <div className="vk-onboard__column">
        <LogoOrb size={48} radius={14} letterSize={20} />
        <h1 className="vk-login__title">{userName ? `Welcome back, ${userName}` : 'Enter PIN to unlock'}</h1>
        <p className="vk-login__lead">Your PIN unlocks the app on this device</p>
        <PinEntry entry={entry} onChange={onChange} onEnd={onEnd} paused={checking} disabled={lockedOut} bad={nudge} motion={nudge ? 'nudge' : null}>
          {line}
        </PinEntry>
        <div className="vk-login__extra">
          {biometricEnabled && (
            <button type="button" className="vk-btn vk-btn--ghost" onClick={() => void tryBiometrics()}>
              <Icon name="shield" size={18} />
              Use Biometrics
            </button>
          )}
          {pinHash === null && (
            <button type="button" className="vk-btn vk-btn--ghost" onClick={() => authStore.getState().setFlowState('welcome')}>
              Back
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

export default LoginScreen;
