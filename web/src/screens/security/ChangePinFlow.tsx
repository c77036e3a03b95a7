// Changing the PIN for real: the current PIN is checked by the back end (a wrong one counts
// toward the login's lock-outs), and the new one replaces the PIN in the back end and in the
// auth store. Each entry is the PIN entry of the login and registration, ended the same way.
import { useEffect, useRef, useState } from 'react';
import { backendApi } from '../../bridge';
import { errorText } from '../../text/errorText';
import { Icon } from '../../components/Icon';
import { useToast } from '../../frame/toast';
import { authStore, useAuthStore } from '../../stores';
import { formatLockout } from '../login/LoginScreen';
import { DEFAULT_ALIAS, DEFAULT_DEVICE_NAME, readRemembered } from '../register/rememberedValues';
import { PinEntry } from '../onboarding/PinEntry';
import { wrongPinMessage } from '../onboarding/wrongPinMessage';
import '../onboarding/onboarding.css';

export const DONE_MS = 500;
export const MISMATCH_CLEAR_MS = 800;

type Step = 'rest' | 'current' | 'new' | 'confirm';

const TITLES: Record<Exclude<Step, 'rest'>, string> = {
  current: 'Enter current PIN',
  new: 'Enter new PIN',
  confirm: 'Confirm new PIN',
};

export function ChangePinFlow() {
  const lockoutUntil = useAuthStore((s) => s.lockoutUntil);
  const { toast } = useToast();
  const [step, setStep] = useState<Step>('rest');
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const lockedOut = lockoutUntil !== null && lockoutUntil > now;
  useEffect(() => {
    if (lockoutUntil === null || lockoutUntil <= Date.now()) return;
    const timer = setInterval(() => {
      const t = Date.now();
      setNow(t);
      if (t >= lockoutUntil) clearInterval(timer);
    }, 1_000);
    return () => clearInterval(timer);
  }, [lockoutUntil]);

  const reset = () => {
    setStep('rest');
    setCurrent('');
    setNext('');
    setConfirm('');
    setError(null);
    setBusy(false);
  };

  const digits = step === 'current' ? current : step === 'new' ? next : confirm;
  const setDigits = (value: string) => {
    setError(null);
    if (step === 'current') setCurrent(value);
    else if (step === 'new') setNext(value);
    else setConfirm(value);
  };

  async function checkCurrent(pin: string) {
    setBusy(true);
    let accepted = false;
    try {
      accepted = (await backendApi.verifyPin(pin)) === true;
    } catch (e) {
      if (!alive.current) return;
      setBusy(false);
      setCurrent('');
      setError(errorText(e));
      return;
    }
    if (!alive.current) return;
    setBusy(false);
    if (accepted) {
      authStore.getState().unlock(pin);
      setStep('new');
      return;
    }
    const before = authStore.getState().pinAttempts;
    authStore.getState().recordFailedAttempt();
    setNow(Date.now());
    setCurrent('');
    setError(wrongPinMessage(before));
  }

  async function replacePin(pin: string) {
    setBusy(true);
    const auth = authStore.getState();
    const remembered = readRemembered();
    // The user and device already exist, so the bootstrap keeps them and only sets the new PIN.
    const username = auth.deviceAlias?.trim() || auth.userName?.trim() || DEFAULT_ALIAS;
    const deviceName = remembered.deviceName?.trim() || DEFAULT_DEVICE_NAME;
    try {
      await backendApi.bootstrapApp(username, pin, deviceName);
    } catch (e) {
      if (!alive.current) return;
      setBusy(false);
      setConfirm('');
      setError(errorText(e));
      return;
    }
    authStore.getState().setPin(pin);
    if (!alive.current) return;
    toast('PIN changed', 'success');
    setTimeout(() => alive.current && reset(), DONE_MS);
  }

  const endEntry = (entry: string) => {
    if (step === 'current') void checkCurrent(entry);
    else if (step === 'new') setStep('confirm');
    else if (entry === next) void replacePin(entry);
    else {
      setError('PINs do not match');
      setBusy(true);
      setTimeout(() => {
        if (!alive.current) return;
        setConfirm('');
        setBusy(false);
      }, MISMATCH_CLEAR_MS);
    }
  };

  if (step === 'rest') {
    return (
      <button type="button" className="vk-set-row" onClick={() => setStep('current')}>
        <span className="vk-set-row__tile">
          <Icon name="key" size={18} />
        </span>
        <span className="vk-set-row__text">
          <span className="vk-set-row__title">Change PIN</span>
          <span className="vk-set-row__subtitle">Update your security PIN (4 to 8 digits)</span>
        </span>
        <span className="vk-set-row__chevron" aria-hidden="true">
          ›
        </span>
      </button>
    );
  }

  const title = TITLES[step];
  const showLockout = step === 'current' && lockedOut;
  return (
    <div className="vk-box" data-testid="change-pin">
      <span className="vk-set-row__title">{title}</span>
      {/* Keyed by step: each entry gets a fresh keypad, and the focus with it. */}
      <PinEntry key={step} entry={digits} onChange={setDigits} onEnd={endEntry} paused={busy} disabled={showLockout}>
        {showLockout ? (
          <p className="vk-result vk-result--bad" role="alert">
            Locked out. Try again in {formatLockout(lockoutUntil! - now)}.
          </p>
        ) : (
          error && (
            <p className="vk-result vk-result--bad" role="alert">
              {error}
            </p>
          )
        )}
      </PinEntry>
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" onClick={reset}>
          Cancel
        </button>
      </div>
    </div>
  );
}
