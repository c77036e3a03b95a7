// .QIV USERNAME: the user's names, the name input with its hint, and the four name actions.
import { useEffect, useRef, useState } from 'react';
import { useNameHint } from '../../names';
import { OutcomeLine, HintLine } from './HintLine';
import { runNameAction, type NameAction } from './nameActions';
import { nameClaimPlan } from './namePlan';
import { useOwnedNames } from './useOwnedNames';
import { shortOwned, type Outcome } from './walletText';
import { errorText } from '../../text/errorText';

export interface QivNamesPanelProps {
  base: string;
  token: string | null;
  walletAddress: string | null;
  namePrefill: string | null;
  /** Called once a prefill is in the input, so that it is not applied again. */
  onPrefillApplied(): void;
}

export function QivNamesPanel({ base, token, walletAddress, namePrefill, onPrefillApplied }: QivNamesPanelProps) {
  const [name, setName] = useState('');
  const [updateTarget, setUpdateTarget] = useState('');
  const [newOwner, setNewOwner] = useState('');
  const [status, setStatus] = useState<Outcome | null>(null);
  const [busy, setBusy] = useState(false);
  const owned = useOwnedNames(base, token);
  const hint = useNameHint(`${name}\n${base}\n${walletAddress ?? ''}`, () => nameClaimPlan(base, name, walletAddress));
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  // A prefill is applied once: the same text arriving again changes nothing.
  const appliedPrefill = useRef<string | null>(null);
  useEffect(() => {
    const text = namePrefill?.trim() ?? '';
    if (text === '' || text === appliedPrefill.current) return;
    appliedPrefill.current = text;
    setName(text);
    setStatus({ text: 'Username loaded from profile.', ok: true });
    onPrefillApplied();
  }, [namePrefill]); // onPrefillApplied is a fresh function on every draw

  const blank = name.trim() === '';
  const off = busy || !walletAddress || blank;

  const run = async (action: NameAction) => {
    if (!walletAddress) {
      setStatus({ text: 'Connect or create a wallet first.', ok: false });
      return;
    }
    setBusy(true);
    setStatus(null);
    try {
      const outcome = await runNameAction(action, { base, token, walletAddress, name, updateTarget, newOwner });
      if (!alive.current) return;
      setStatus(outcome);
      await owned.reload();
    } catch (error) {
      if (alive.current) setStatus({ text: errorText(error), ok: false });
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <div className="vk-box">
      <p className="vk-muted" style={{ margin: 0 }}>
        Claim a portable .qiv name that resolves to your wallet for chats and payments.
      </p>
      <div className="vk-box" style={{ background: 'var(--vk-bg-1)' }} data-testid="owned-names">
        <span className="vk-label">My .qiv names</span>
        {owned.names.length > 0 ? (
          owned.names.map((n) => (
            <button
              key={n.name}
              type="button"
              className="vk-set-row"
              style={{ padding: '6px 10px' }}
              onClick={() => {
                setName(n.name);
                setStatus({ text: 'Username loaded from owned list.', ok: true });
              }}
            >
              <span className="vk-set-row__text">
                <span className="vk-set-row__title">{n.name}</span>
                <span className="vk-set-row__subtitle vk-mono">{shortOwned(n.walletAddress)}</span>
              </span>
              <span className="vk-muted">Manage</span>
            </button>
          ))
        ) : (
          <span className="vk-muted" data-testid="owned-status">
            {owned.status}
          </span>
        )}
      </div>
      <input
        className="vk-field vk-field--mono"
        aria-label=".qiv name"
        placeholder="name.qiv"
        spellCheck={false}
        autoCapitalize="off"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <HintLine hint={hint} testId="name-hint" />
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn vk-set-btn--primary" disabled={off} onClick={() => void run('claim')}>
          {busy ? 'Minting...' : 'Claim / Mint'}
        </button>
      </div>
      <input
        className="vk-field vk-field--mono"
        aria-label="Target wallet for update"
        placeholder="target wallet for update (optional)"
        spellCheck={false}
        value={updateTarget}
        onChange={(e) => setUpdateTarget(e.target.value)}
      />
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" disabled={off} onClick={() => void run('update')}>
          Update Target
        </button>
        <button type="button" className="vk-set-btn vk-set-btn--danger" disabled={off} onClick={() => void run('revoke')}>
          Revoke
        </button>
      </div>
      <input
        className="vk-field vk-field--mono"
        aria-label="New owner wallet"
        placeholder="new owner wallet"
        spellCheck={false}
        value={newOwner}
        onChange={(e) => setNewOwner(e.target.value)}
      />
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" disabled={off || newOwner.trim() === ''} onClick={() => void run('transfer')}>
          Transfer Owner
        </button>
      </div>
      <OutcomeLine outcome={status} testId="name-status" />
    </div>
  );
}
