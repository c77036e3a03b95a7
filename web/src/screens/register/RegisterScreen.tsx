// Registration: profile, PIN, confirmation, wallet, then the back end's identity bootstrap.
// This file holds the flow between the steps; each step's view is a module of its own.
import { useCallback, useState, type ReactNode } from 'react';
import { backendApi } from '../../bridge';
import { errorText } from '../../text/errorText';
import { Icon } from '../../components/Icon';
import { authStore, useAuthStore } from '../../stores';
import { createLocalWallet, walletQrDataUrl, type LocalWallet } from '../../wallet/localWallet';
import { LogoOrb } from '../onboarding/LogoOrb';
import '../onboarding/onboarding.css';
import { CompleteStep } from './CompleteStep';
import { PinStep } from './PinStep';
import { ProfileStep } from './ProfileStep';
import { DEFAULT_ALIAS, DEFAULT_DEVICE_NAME, readRemembered, writeRemembered } from './rememberedValues';
import { ErrorLine, Group, StepIndicator, type RegisterStep } from './StepParts';
import { useTimers } from './useTimers';
import { WalletStep } from './WalletStep';

export type { RegisterStep } from './StepParts';
const STEP_FADE_MS = 200;
const MISMATCH_MS = 500;
const COMPLETE_REVEAL_MS = 200;
const COMPLETE_ENTER_MS = 1_700;

export const WALLET_KEY_NOT_KEPT =
  'Your wallet could not be saved on this device; it will not be available after a restart.';

type Direction = 'forward' | 'back';

/** Where the back end stands with this registration. */
type Setup = 'none' | 'bootstrapped' | 'key-not-kept';

export function RegisterScreen() {
  const setFlowState = useAuthStore((s) => s.setFlowState);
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
  const [setup, setSetup] = useState<Setup>('none');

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

  const confirmEntry = (confirm: string) => {
    if (confirm === pin) {
      goTo('wallet', 'forward');
      return;
    }
    setMismatch(true);
    later(MISMATCH_MS, () => setMismatch(false));
    setError("PINs don't match. Try again.");
    setConfirm('');
  };

  // Keys wait while a step changes or the bootstrap runs.
  const keysLocked = busy || leaving !== null;
  const onPinChange = (entry: string) => {
    if (step === 'pin') setPin(entry);
    else setConfirm(entry);
    setError(null);
  };
  // The user ends each entry: the PIN moves on to the confirmation, which is checked against it.
  const onPinEnd = (entry: string) => {
    if (step === 'pin') goTo('confirm', 'forward');
    else confirmEntry(entry);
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

  /** The back end's identity, then the wallet key; the setup reached, or null after an error shown. */
  const bootstrap = async (withWallet: LocalWallet | null): Promise<Setup | null> => {
    const name = displayName.trim();
    const deviceAlias = alias.trim() || name || DEFAULT_ALIAS;
    const deviceName = remembered.deviceName?.trim() || DEFAULT_DEVICE_NAME;
    // Remembered before the back end is asked, and kept even when it refuses.
    writeRemembered(remember, deviceAlias, deviceName);
    try {
      await backendApi.bootstrapApp(deviceAlias, pin, deviceName);
    } catch (e) {
      setError(errorText(e));
      return null;
    }
    const auth = authStore.getState();
    auth.setProfile(name || deviceAlias);
    auth.setPin(pin);
    auth.setDeviceId(deviceAlias, deviceAlias);
    if (!withWallet) return 'bootstrapped';
    auth.setWallet(withWallet.address);
    const kept = await backendApi.storeWalletKey(withWallet.privateKeyHex).then(
      (ok) => ok !== false,
      (e) => {
        console.warn('[RegisterScreen] store_wallet_key failed', e);
        return false;
      },
    );
    return kept ? 'bootstrapped' : 'key-not-kept';
  };

  const finish = async (withWallet: LocalWallet | null) => {
    if (busy) return;
    // Told once that the key was not kept, the user goes on with the next Continue; the
    // identity is not made a second time.
    if (setup === 'none') {
      setBusy(true);
      const reached = await bootstrap(withWallet);
      setBusy(false);
      if (reached === null) return;
      setSetup(reached);
      if (reached === 'key-not-kept') {
        // Said here, on the wallet step, while the recovery phrase can still be read.
        setError(WALLET_KEY_NOT_KEPT);
        return;
      }
    }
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
      <ProfileStep
        orb={orb}
        displayName={displayName}
        alias={alias}
        remember={remember}
        error={error}
        settled={leaving === null}
        onDisplayName={setDisplayName}
        onAlias={setAlias}
        onRemember={setRemember}
        onBack={() => setFlowState('welcome')}
        onContinue={continueFromProfile}
        onEnterName={() => goTo('pin', 'forward')}
      />
    );
  } else if (step === 'pin' || step === 'confirm') {
    content = (
      <PinStep
        orb={orb}
        confirming={step === 'confirm'}
        entry={step === 'pin' ? pin : confirm}
        mismatch={mismatch}
        error={error}
        keysLocked={keysLocked}
        onChange={onPinChange}
        onEnd={onPinEnd}
      />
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
        {error && <ErrorLine error={error} />}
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
    content = <CompleteStep shown={completeShown} />;
  }

  return (
    <div className="vk-onboard vk-onboard--register" data-testid="register-screen" data-step={step}>
      {step !== 'complete' && <StepIndicator step={step} />}
      {(step === 'pin' || step === 'confirm' || step === 'wallet') && setup === 'none' && (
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
