// The wallet: address, .qiv names, payments, and the fixed key-exchange and seed sections.
import { useEffect, useState } from 'react';
import { useNav, type SettingsNavigate } from '../../frame/nav';
import { useRelayHttpBase } from '../../names';
import { useAuthStore } from '../../stores';
import { ScreenHeader } from '../settings/ScreenHeader';
import { Section } from '../settings/Section';
import '../settings/settings.css';
import { DecorativeQr } from './DecorativeQr';
import { INJECTED_NO_RELAY, NoWallet } from './NoWallet';
import { QivNamesPanel } from './QivNamesPanel';
import { SeedBackup } from './SeedBackup';
import { SendMoneyPanel } from './SendMoneyPanel';

export interface WalletScreenProps {
  onNavigate: SettingsNavigate;
  sendRecipientPrefill?: string | null;
  qivNamePrefill?: string | null;
}

export const COPIED_MS = 2_000;

function NewPhrase({ mnemonic, onDone }: { mnemonic: string; onDone(): void }) {
  return (
    <div className="vk-box" style={{ borderColor: 'var(--vk-bad)' }} data-testid="new-phrase">
      <span className="vk-set-row__title" style={{ color: 'var(--vk-bad)' }}>
        Recovery Phrase — write it down
      </span>
      <p className="vk-muted" style={{ margin: 0 }}>
        It is shown only now: VESK keeps the wallet's key, not this phrase.
      </p>
      <ol className="vk-mono" style={{ margin: 0, padding: 0, columns: 3, fontSize: 13, listStyle: 'decimal inside' }}>
        {mnemonic.split(' ').map((w, i) => (
          <li key={i}>{w}</li>
        ))}
      </ol>
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" onClick={() => void navigator.clipboard?.writeText(mnemonic).catch(() => {})}>
          Copy phrase
        </button>
        <button type="button" className="vk-set-btn vk-set-btn--primary" onClick={onDone}>
          I wrote it down
        </button>
      </div>
    </div>
  );
}

export function WalletScreen({ onNavigate, sendRecipientPrefill = null, qivNamePrefill = null }: WalletScreenProps) {
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const relayToken = useAuthStore((s) => s.relayToken);
  const base = useRelayHttpBase();
  const nav = useNav();
  const [copied, setCopied] = useState(false);
  const [newPhrase, setNewPhrase] = useState<string | null>(null);
  const [injected, setInjected] = useState(false);

  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(t);
  }, [copied]);

  const copy = () => {
    if (!walletAddress) return;
    void navigator.clipboard?.writeText(walletAddress).catch(() => {});
    setCopied(true);
  };

  return (
    <div className="vk-set cyber-scroll vesk-screen-enter" data-testid="wallet-screen">
      <div className="vk-set__column">
        <ScreenHeader title="Wallet" onBack={() => onNavigate('settings-home')} />
        {newPhrase && <NewPhrase mnemonic={newPhrase} onDone={() => setNewPhrase(null)} />}
        {!walletAddress ? (
          <NoWallet onCreated={setNewPhrase} onConnected={() => setInjected(true)} />
        ) : (
          <>
            <Section label="WALLET ADDRESS">
              <div className="vk-box">
                <span className="vk-mono" data-testid="wallet-address" style={{ fontSize: 13 }}>
                  {walletAddress}
                </span>
                {injected && (
                  <p className="vk-result vk-result--warn" role="status" data-testid="injected-no-relay">
                    {INJECTED_NO_RELAY}
                  </p>
                )}
                <div className="vk-set-btn-row">
                  <button type="button" className="vk-set-btn" onClick={copy}>
                    {copied ? 'Copied!' : 'Copy Address'}
                  </button>
                </div>
              </div>
            </Section>
            <Section label="QR CODE">
              <DecorativeQr />
            </Section>
            <Section label=".QIV USERNAME">
              <QivNamesPanel
                base={base}
                token={relayToken}
                walletAddress={walletAddress}
                namePrefill={qivNamePrefill}
                onPrefillApplied={() => nav.navigateSettings('wallet', { qivName: null })}
              />
            </Section>
            <Section label="SEND MONEY">
              <SendMoneyPanel
                base={base}
                recipientPrefill={sendRecipientPrefill}
                onPrefillApplied={() => nav.navigateSettings('wallet', { sendRecipient: null })}
              />
            </Section>
            <Section label="KEY EXCHANGE">
              <div className="vk-box" style={{ gap: 4 }}>
                <span className="vk-mono">
                  <span className="vk-muted">Protocol: </span>none
                </span>
                <span className="vk-muted">No keys are exchanged with peers: messages to people are not end-to-end encrypted, and the relay can read them.</span>
              </div>
            </Section>
            <Section label="SEED BACKUP">
              <SeedBackup />
            </Section>
          </>
        )}
      </div>
    </div>
  );
}

export default WalletScreen;
