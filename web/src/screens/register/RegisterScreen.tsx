// Registration: profile, PIN, confirmation, wallet, then the back end's identity bootstrap.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { backendApi, errorText } from '../../bridge';
import { Icon } from '../../components/Icon';
import { useToast } from '../../frame/toast';
import { authStore, useAuthStore } from '../../stores';
import { createLocalWallet, walletQrDataUrl, type LocalWallet } from '../../wallet/localWallet';
import { LogoOrb } from '../onboarding/LogoOrb';
import { PIN_MAX_LENGTH, PinDots, PinKeypad } from '../onboarding/PinKeypad';
import '../onboarding/onboarding.css';
import { DEFAULT_ALIAS, DEFAULT_DEVICE_NAME, readRemembered, writeRemembered } from './rememberedValues';
import { WalletStep } from './WalletStep';

export type RegisterStep = 'profile' | 'pin' | 'confirm' | 'wallet' | 'complete';
const NUMBERED_STEPS: RegisterStep[] = ['profile', 'pin', 'confirm', 'wallet'];

export const PIN_MIN_LENGTH = 4;
// A PIN is complete once it has 4 digits and no further digit came for this long, so a longer
// PIN typed without pausing is kept whole; the login screen ends its entry the same way.
export const PIN_SETTLE_MS = 100;
const STEP_FADE_MS = 200;
const MISMATCH_MS = 500;
const COMPLETE_REVEAL_MS = 200;
const COMPLETE_ENTER_MS = 1_700;

export const WALLET_KEY_NOT_KEPT =
  'Your wallet could not be saved on this device; it will not be available after a restart.';

type Direction = 'forward' | 'back';

/** Timers that die with the screen. */
function useTimers() {
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const held = timers.current;
    return () => held.forEach(clearTimeout);
  }, []);
  return useCallback((ms: number, fn: () => void) => {
    const t = setTimeout(() => {
      timers.current.delete(t);
      fn();
    }, ms);
    timers.current.add(t);
  }, []);
}

const group = (i: number): CSSProperties => ({ ['--vk-delay' as string]: `${[100, 250, 400, 550][i]}ms` });

function Group({ index, children }: { index: number; children: ReactNode }) {
  return (
    <div className="vk-step-group vk-appear" style={group(index)}>
      {children}
    </div>
  );
}

function StepIndicator({ step }: { step: RegisterStep }) {
  const at = NUMBERED_STEPS.indexOf(step);
  return (
    <div className="vk-steps" aria-label={`Step ${at + 1} of 4`}>
      <div className="vk-steps__dots">
        {NUMBERED_STEPS.map((s, i) => (
          <span key={s} className={`vk-steps__dot${i < at ? ' is-done' : ''}${i === at ? ' is-current' : ''}`} />
        ))}
      </div>
      <span className="vk-steps__count">
        {at + 1}/{4}
      </span>
    </div>
  );
}

const pinDotCount = (entered: number) => Math.min(Math.max(PIN_MIN_LENGTH, entered + 1), PIN_MAX_LENGTH);

export function RegisterScreen() {
  const setFlowState = useAuthStore((s) => s.setFlowState);
  const { toast } = useToast();
  const later = useTimers();
  const [remembered] = useState(readRemembered);

  const [step, setStep] = useState<RegisterStep>('profile');
  const [leaving, setLeaving] = useState<Direction | null>(null);
  const [displayName, setDisplayName] = useState('');
  const [alias, setAlias] = useState(remembered.alias ?? DEFAULT_ALIAS);
  const [remember, setRemember] = useState(remembered.remember);
  const [pin, setPin] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [mismatch, setMismatch] = useState(false);
  const [busy, setBusy] = useState(false);
  const [generating, setGenerating] = useState(false);
  const [wallet, setWallet] = useState<LocalWallet | null>(null);
  const [qr, setQr] = useState<string | null>(null);
  const [completeShown, setCompleteShown] = useState(false);
  const nameInput = useRef<HTMLInputElement>(null);

  const goTo = useCallback(
    (next: RegisterStep, direction: Direction) => {
      setLeaving(direction);
      later(STEP_FADE_MS, () => {
        setStep(next);
        setError(null);
        setLeaving(null);
      });
    },
    [later],
  );

  useEffect(() => {
    if (step !== 'profile' || leaving) return;
    const t = setTimeout(() => nameInput.current?.focus(), 200);
    return () => clearTimeout(t);
  }, [step, leaving]);

  // A complete PIN moves on; a complete confirmation is checked against it.
  useEffect(() => {
    if (step !== 'pin' || leaving || pin.length < PIN_MIN_LENGTH) return;
    const t = setTimeout(() => goTo('confirm', 'forward'), PIN_SETTLE_MS);
    return () => clearTimeout(t);
  }, [step, leaving, pin, goTo]);

  useEffect(() => {
    if (step !== 'confirm' || leaving || confirm.length < PIN_MIN_LENGTH) return;
    const t = setTimeout(() => {
      if (confirm === pin) {
        goTo('wallet', 'forward');
        return;
      }
      setMismatch(true);
      later(MISMATCH_MS, () => setMismatch(false));
      setError("PINs don't match. Try again.");
      setConfirm('');
    }, PIN_SETTLE_MS);
    return () => clearTimeout(t);
  }, [step, leaving, confirm, pin, goTo, later]);

  const keysLocked = busy || leaving !== null;
  const onDigit = (digit: string) => {
    if (keysLocked) return;
    const add = (entry: string) => (entry.length >= PIN_MAX_LENGTH ? entry : entry + digit);
    if (step === 'pin') setPin(add);
    else setConfirm(add);
    setError(null);
  };
  const onBackKey = () => {
    if (keysLocked) return;
    if (step === 'pin') setPin((p) => p.slice(0, -1));
    else setConfirm((c) => c.slice(0, -1));
    setError(null);
  };

  const continueFromProfile = () => {
    if (displayName.trim() === '' && alias.trim() === '') {
      setError('Enter a display name to continue.');
      return;
    }
    goTo('pin', 'forward');
  };

  const backLink = () => {
    if (step === 'pin') {
      setPin('');
      goTo('profile', 'back');
    } else if (step === 'confirm') {
      setConfirm('');
      goTo('pin', 'back');
    } else if (step === 'wallet') {
      setConfirm('');
      goTo('confirm', 'back');
    }
  };

  const generateWallet = async () => {
    setGenerating(true);
    setError(null);
    try {
      const made = createLocalWallet();
      setWallet(made);
      try {
        setQr(await walletQrDataUrl(made.address));
      } catch (e) {
        console.warn('[RegisterScreen] wallet QR failed', e);
      }
    } catch (e) {
      setError(errorText(e));
    } finally {
      setGenerating(false);
    }
  };

  const bootstrap = async (withWallet: LocalWallet | null): Promise<boolean> => {
    setBusy(true);
    const name = displayName.trim();
    const deviceAlias = alias.trim() || name || DEFAULT_ALIAS;
    const deviceName = remembered.deviceName?.trim() || DEFAULT_DEVICE_NAME;
    // Remembered before the back end is asked, and kept even when it refuses.
    writeRemembered(remember, deviceAlias, deviceName);
    try {
      await backendApi.bootstrapApp(deviceAlias, pin, deviceName);
      const auth = authStore.getState();
      auth.setProfile(name || deviceAlias);
      auth.setPin(pin);
      auth.setDeviceId(deviceAlias, deviceAlias);
      if (withWallet) {
        auth.setWallet(withWallet.address);
        // Without the key in the back end the wallet lives only in this page: say so rather
        // than let the next start find no key.
        const kept = await backendApi.storeWalletKey(withWallet.privateKeyHex).then(
          (ok) => ok !== false,
          (e) => {
            console.warn('[RegisterScreen] store_wallet_key failed', e);
            return false;
          },
        );
        if (!kept) toast(WALLET_KEY_NOT_KEPT, 'error');
      }
      setBusy(false);
      return true;
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return false;
    }
  };

  const finish = async (withWallet: LocalWallet | null) => {
    if (busy) return;
    if (!(await bootstrap(withWallet))) return;
    goTo('complete', 'forward');
    later(STEP_FADE_MS + COMPLETE_REVEAL_MS, () => setCompleteShown(true));
    later(COMPLETE_ENTER_MS, () => setFlowState('authenticated'));
  };

  const stepClass = `vk-step${leaving ? ` vk-step--leaving-${leaving}` : ''}`;
  const orbSize = step === 'profile' ? 48 : 44;
  const orb = <LogoOrb size={orbSize} radius="29%" letterSize={Math.round(orbSize * 0.42)} />;

  let content: ReactNode;
  if (step === 'profile') {
    content = (
      <>
        <Group index={0}>
          {orb}
          <h1 className="vk-step__title">What should we call you?</h1>
          <p className="vk-step__lead">Pick a display name for your profile. You can change it later.</p>
        </Group>
        <Group index={1}>
          <label className="vk-field">
            <span className="vk-field__label">Display Name</span>
            <input
              ref={nameInput}
              className="vk-input"
              placeholder="e.g. Nightjar"
              value={displayName}
              onChange={(e) => setDisplayName(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' && displayName.trim() !== '') goTo('pin', 'forward');
              }}
            />
          </label>
          <label className="vk-field">
            <span className="vk-field__label">Device Alias</span>
            <input className="vk-input" placeholder="Device alias" value={alias} onChange={(e) => setAlias(e.target.value)} />
          </label>
          <label className="vk-check">
            <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
            Remember on this machine
          </label>
        </Group>
        <Group index={2}>
          <p className="vk-error" role="alert">
            {error}
          </p>
          <div className="vk-row">
            <button type="button" className="vk-btn vk-btn--outline" onClick={() => setFlowState('welcome')}>
              Back
            </button>
            <button type="button" className="vk-btn vk-btn--primary" onClick={continueFromProfile}>
              Continue
            </button>
          </div>
        </Group>
      </>
    );
  } else if (step === 'pin' || step === 'confirm') {
    const entry = step === 'pin' ? pin : confirm;
    content = (
      <>
        <Group index={0}>
          {orb}
          <h1 className="vk-step__title">{step === 'pin' ? 'Create a PIN' : 'Confirm your PIN'}</h1>
          <p className="vk-step__lead">
            {step === 'pin' ? 'Create a 4–8 digit PIN to secure your app' : 'Enter your PIN again to confirm'}
          </p>
        </Group>
        <Group index={1}>
          <PinDots count={pinDotCount(entry.length)} filled={entry.length} bad={mismatch} motion={mismatch ? 'shake' : null} />
          <p className="vk-error" role="alert">
            {error}
          </p>
        </Group>
        <Group index={2}>
          <PinKeypad onDigit={onDigit} onBack={onBackKey} disabled={keysLocked} />
        </Group>
      </>
    );
  } else if (step === 'wallet') {
    content = (
      <>
        <Group index={0}>
          {orb}
          <h1 className="vk-step__title">Set Up Your Wallet</h1>
          <p className="vk-step__lead">
            Your wallet is your identity on Vesk. It’s used for secure messaging and on-chain actions.
          </p>
        </Group>
        {error && (
          <p className="vk-error" role="alert">
            {error}
          </p>
        )}
        <WalletStep
          wallet={wallet}
          qr={qr}
          generating={generating}
          busy={busy}
          onGenerate={() => void generateWallet()}
          onSkip={() => void finish(null)}
          onContinue={() => void finish(wallet)}
        />
      </>
    );
  } else {
    content = completeShown ? (
      <div className="vk-step-group">
        <div className="vk-complete__check">
          <Icon name="check" size={34} />
        </div>
        <h1 className="vk-step__title vk-appear" style={{ ['--vk-delay' as string]: '200ms' }}>
          You’re all set!
        </h1>
        <p className="vk-step__lead vk-appear" style={{ ['--vk-delay' as string]: '300ms' }}>
          Welcome to Vesk.
        </p>
      </div>
    ) : null;
  }

  return (
    <div className="vk-onboard" data-testid="register-screen" data-step={step}>
      {step !== 'complete' && <StepIndicator step={step} />}
      {(step === 'pin' || step === 'confirm' || step === 'wallet') && (
        <button type="button" className="vk-link-back" onClick={backLink} disabled={busy}>
          <Icon name="back" size={16} />
          Back
        </button>
      )}
      <div className="vk-onboard__column">
        <div key={step} className={stepClass}>
          {content}
        </div>
      </div>
    </div>
  );
}

export default RegisterScreen;
