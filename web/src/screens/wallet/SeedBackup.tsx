// SEED BACKUP. The system does not keep the wallet's own phrase (it is shown once, when the
// wallet is made), so this shows an example. The example is not a valid BIP-39 phrase, so no
// one can restore a wallet from it by mistake.
import { useState } from 'react';

export const PLACEHOLDER_PHRASE = 'this is only an example phrase and not your wallet recovery words';

export function SeedBackup() {
  const [revealed, setRevealed] = useState(false);
  return (
    <div className="vk-box">
      <span className="vk-set-row__title">Recovery Phrase</span>
      <p className="vk-muted" style={{ margin: 0 }}>
        Store this phrase securely. Anyone with access can recover your wallet.
      </p>
      {revealed && (
        <>
          <ol className="vk-mono" data-testid="placeholder-phrase" style={{ margin: 0, padding: 0, columns: 3, fontSize: 13, listStyle: 'decimal inside' }}>
            {PLACEHOLDER_PHRASE.split(' ').map((w, i) => (
              <li key={i}>{w}</li>
            ))}
          </ol>
          <p className="vk-muted" style={{ margin: 0 }}>
            This is an example. VESK does not keep your wallet's recovery phrase: it is shown once, when the wallet is created.
          </p>
        </>
      )}
      <div className="vk-set-btn-row">
        <button type="button" className={`vk-set-btn${revealed ? ' vk-set-btn--danger' : ''}`} onClick={() => setRevealed((r) => !r)}>
          {revealed ? 'Hide Seed' : 'Reveal Seed Phrase'}
        </button>
      </div>
    </div>
  );
}
