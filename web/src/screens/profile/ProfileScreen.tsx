// The display name, a status line and the .qiv name the display name suggests.
import { useEffect, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import type { SettingsNavigate } from '../../frame/nav';
import { useAuthStore } from '../../stores';
import { ScreenHeader } from '../settings/ScreenHeader';
import '../settings/settings.css';
import { suggestQivName } from './suggestQivName';

export interface ProfileScreenProps {
  onNavigate: SettingsNavigate;
}

export const SAVED_MS = 2_000;

export function ProfileScreen({ onNavigate }: ProfileScreenProps) {
  const userName = useAuthStore((s) => s.userName);
  const userAvatar = useAuthStore((s) => s.userAvatar);
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const setProfile = useAuthStore((s) => s.setProfile);
  const [name, setName] = useState(() => userName ?? '');
  const [status, setStatus] = useState('Available');
  const [saved, setSaved] = useState(false);
  const nameField = useRef<HTMLInputElement>(null);
  const qivName = suggestQivName(name);

  useEffect(() => nameField.current?.focus(), []);
  useEffect(() => {
    if (!saved) return;
    const t = setTimeout(() => setSaved(false), SAVED_MS);
    return () => clearTimeout(t);
  }, [saved]);

  const save = () => {
    setProfile(name.trim() || 'Anonymous', userAvatar);
    setSaved(true);
  };

  return (
    <div className="vk-set cyber-scroll vesk-screen-enter" data-testid="profile-screen">
      <div className="vk-set__column">
        <ScreenHeader title="Profile" onBack={() => onNavigate('settings-home')} />

        <div style={{ position: 'relative', width: 80, height: 80, alignSelf: 'center', margin: '6px 0 10px' }}>
          <div
            style={{
              width: 80,
              height: 80,
              borderRadius: 20,
              overflow: 'hidden',
              border: '1px solid var(--vk-line-2)',
              background: 'var(--vk-accent-soft)',
              color: 'var(--vk-accent)',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            {userAvatar ? <img src={userAvatar} alt="Avatar" style={{ width: '100%', height: '100%', objectFit: 'cover' }} /> : <Icon name="user" size={36} />}
          </div>
          <span
            aria-hidden="true"
            style={{
              position: 'absolute',
              right: -4,
              bottom: -4,
              width: 26,
              height: 26,
              borderRadius: '50%',
              background: 'var(--vk-bg-1)',
              border: '1px solid var(--vk-line-2)',
              color: 'var(--vk-fg-2)',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            <Icon name="camera" size={14} />
          </span>
        </div>

        <label className="vk-label" htmlFor="profile-name">
          Display Name
        </label>
        <input id="profile-name" ref={nameField} className="vk-field" placeholder="Enter your name" value={name} onChange={(e) => setName(e.target.value)} />

        <label className="vk-label" htmlFor="profile-status">
          Status Message
        </label>
        <input id="profile-status" className="vk-field" placeholder="What are you up to?" value={status} onChange={(e) => setStatus(e.target.value)} />

        {walletAddress && (
          <>
            <span className="vk-label">Wallet Address</span>
            <span className="vk-mono" data-testid="profile-wallet">
              {walletAddress}
            </span>
          </>
        )}

        <span className="vk-label">Profile .qiv</span>
        <div className="vk-box" style={{ flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between' }}>
          {qivName ? (
            <span className="vk-mono" data-testid="profile-qiv" style={{ color: 'var(--vk-accent)', fontSize: 14 }}>
              {qivName}
            </span>
          ) : (
            <span className="vk-muted" data-testid="profile-qiv">
              Use 3-32 lowercase letters, numbers, or middle hyphens.
            </span>
          )}
          <button type="button" className="vk-set-btn" disabled={!qivName} onClick={() => qivName && onNavigate('wallet', { qivName })}>
            Claim in Wallet
          </button>
        </div>

        <button type="button" className="vk-set-btn vk-set-btn--primary" style={{ marginTop: 8 }} onClick={save}>
          {saved ? 'Saved!' : 'Save Changes'}
        </button>
      </div>
    </div>
  );
}

export default ProfileScreen;
