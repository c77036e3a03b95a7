// The head of the settings home: who is signed in, with the wallet address to copy.
import { useEffect, useState } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { useAuthStore } from '../../stores';

export const COPIED_MS = 2_000;

export function ProfileCard() {
  const userName = useAuthStore((s) => s.userName);
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const [status, setStatus] = useState('Available');
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(t);
  }, [copied]);

  const copy = () => {
    if (!walletAddress) return;
    // A clipboard that refuses is not reported: the address stays on screen to copy by hand.
    void navigator.clipboard?.writeText(walletAddress).catch(() => {});
    setCopied(true);
  };

  return (
    <div className="vk-profile-card" data-testid="profile-card">
      <div className="vk-profile-card__ring">
        <Orb size="xl" pulsing />
      </div>
      <div className="vk-profile-card__name">@{userName || 'Anonymous'}</div>
      <input
        className="vk-field vk-profile-card__status"
        aria-label="Status"
        placeholder="Available"
        value={status}
        onChange={(e) => setStatus(e.target.value)}
      />
      {walletAddress && (
        <div className="vk-profile-card__wallet">
          <span className="vk-mono">{walletAddress}</span>
          <button type="button" className="vk-icon-btn" title="Copy wallet address" aria-label="Copy wallet address" onClick={copy}>
            <Icon name="copy" size={16} />
          </button>
        </div>
      )}
      <span className="vk-tag">LOCAL</span>
      <span className="vk-muted">Connected since Apr 2026</span>
      {copied && (
        <div className="vk-bubble" role="status">
          Copied!
        </div>
      )}
    </div>
  );
}
