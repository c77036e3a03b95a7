// Registration's wallet step: make a wallet (or skip), see its recovery phrase and address.
import { useEffect, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import type { LocalWallet } from '../../wallet/localWallet';
import { WalletQrPlaceholder } from './WalletQrPlaceholder';

const COPIED_MS = 2_000;

export interface WalletStepProps {
  wallet: LocalWallet | null;
  qr: string | null;
  generating: boolean;
  busy: boolean;
  onGenerate(): void;
  onSkip(): void;
  onContinue(): void;
}

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (error) {
    console.warn('[RegisterScreen] clipboard write failed', error);
    return false;
  }
}

/** A flag that reads true for two seconds after `flash`. */
function useFlash(): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const flash = () => {
    setOn(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setOn(false), COPIED_MS);
  };
  return [on, flash];
}

export function WalletStep({ wallet, qr, generating, busy, onGenerate, onSkip, onContinue }: WalletStepProps) {
  const [revealed, setRevealed] = useState(false);
  const [phraseCopied, flashPhrase] = useFlash();
  const [addressCopied, flashAddress] = useFlash();

  if (!wallet) {
    return (
      <div className="vk-step-group vk-appear" style={{ ['--vk-delay' as string]: '400ms' }}>
        <button type="button" className="vk-btn vk-btn--primary vk-btn--block" disabled={generating || busy} onClick={onGenerate}>
          <Icon name="wallet" size={18} />
          {generating ? 'Generating...' : 'Generate New Wallet'}
        </button>
        <button type="button" className="vk-btn vk-btn--outline vk-btn--block" disabled={generating || busy} onClick={onSkip}>
          Skip for Now
        </button>
        <p className="vk-note">You can set up a wallet later in Settings</p>
      </div>
    );
  }

  const words = wallet.mnemonic.split(' ');
  return (
    <>
      <div className="vk-step-group vk-appear" style={{ ['--vk-delay' as string]: '400ms' }}>
        {revealed ? (
          <div className="vk-phrase" data-testid="recovery-phrase">
            <p className="vk-phrase__title">Recovery Phrase — write it down</p>
            <ol className="vk-phrase__words">
              {words.map((word, i) => (
                <li key={i}>
                  <span>{i + 1}</span>
                  {word}
                </li>
              ))}
            </ol>
            <button
              type="button"
              className="vk-btn vk-btn--outline vk-btn--block"
              onClick={() => void copyText(wallet.mnemonic).then((ok) => ok && flashPhrase())}
            >
              <Icon name={phraseCopied ? 'check' : 'copy'} size={16} />
              {phraseCopied ? 'Copied!' : 'Copy phrase'}
            </button>
          </div>
        ) : (
          <button type="button" className="vk-btn vk-btn--danger vk-btn--block" onClick={() => setRevealed(true)}>
            <Icon name="key" size={18} />
            Reveal Recovery Phrase (save it!)
          </button>
        )}
        <div className="vk-hype">
          <p className="vk-hype__title">You’ll need HYPE tokens</p>
          <p className="vk-hype__text">
            Vesk runs on HyperEVM. To send messages and interact on-chain, you’ll need a small amount of HYPE to cover gas fees.
          </p>
          <p className="vk-hype__recommend">Recommended: Deposit at least 1 HYPE</p>
          <div className="vk-hype__body">
            {qr ? <img className="vk-hype__qr" src={qr} width={80} height={80} alt="Wallet QR" /> : <WalletQrPlaceholder address={wallet.address} />}
            <button
              type="button"
              className="vk-address"
              onClick={() => void copyText(wallet.address).then((ok) => ok && flashAddress())}
            >
              <span className="vk-address__label">Your wallet address</span>
              <span className="vk-address__value" data-testid="wallet-address">
                {wallet.address}
                <Icon name={addressCopied ? 'check' : 'copy'} size={14} />
              </span>
              <span className="vk-address__hint">{addressCopied ? 'Copied!' : 'Click to copy'}</span>
            </button>
          </div>
          <p className="vk-note" style={{ marginTop: 12 }}>
            Get HYPE from Hyperliquid DEX or supported bridges.
          </p>
        </div>
      </div>
      <div className="vk-step-group vk-appear" style={{ ['--vk-delay' as string]: '550ms' }}>
        <button type="button" className="vk-btn vk-btn--primary vk-btn--block" disabled={busy} onClick={onContinue}>
          {busy ? 'Setting up...' : 'Continue'}
        </button>
      </div>
    </>
  );
}
