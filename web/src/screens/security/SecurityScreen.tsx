// Security score, PIN change, biometrics, auto-lock, sessions, backup and the wipe.
import type { SettingsNavigate } from '../../frame/nav';
import { useAuthStore, useSettingsStore } from '../../stores';
import { ScreenHeader } from '../settings/ScreenHeader';
import { Section } from '../settings/Section';
import { ToggleRow } from '../settings/ToggleRow';
import { WipeDeviceRow } from '../settings/WipeDeviceRow';
import '../settings/settings.css';
import { BackupSection } from './BackupSection';
import { ChangePinFlow } from './ChangePinFlow';
import { SecurityScore } from './SecurityScore';
import { SessionList } from './SessionList';

export interface SecurityScreenProps {
  onNavigate: SettingsNavigate;
}

export const AUTO_LOCK_OPTIONS: ReadonlyArray<{ label: string; minutes: number }> = [
  { label: '1 minute', minutes: 1 },
  { label: '5 minutes', minutes: 5 },
  { label: '15 minutes', minutes: 15 },
  { label: '30 minutes', minutes: 30 },
  { label: 'Never', minutes: 999 },
];

export function SecurityScreen({ onNavigate }: SecurityScreenProps) {
  const biometricEnabled = useAuthStore((s) => s.biometricEnabled);
  const setBiometric = useAuthStore((s) => s.setBiometric);
  const autoLockMinutes = useSettingsStore((s) => s.autoLockMinutes);
  const setAutoLockMinutes = useSettingsStore((s) => s.setAutoLockMinutes);

  return (
    <div className="vk-set cyber-scroll vesk-screen-enter" data-testid="security-screen">
      <div className="vk-set__column">
        <ScreenHeader title="Security" onBack={() => onNavigate('settings-home')} />
        <SecurityScore />

        <Section label="PIN LOCK">
          <ChangePinFlow />
        </Section>

        <Section label="BIOMETRIC">
          <ToggleRow label="Face ID / Touch ID" description="Unlock with biometrics when available" value={biometricEnabled} onChange={setBiometric} />
        </Section>

        <Section label="AUTO-LOCK">
          <div className="vk-set-row" style={{ cursor: 'default' }}>
            <label className="vk-set-row__text" htmlFor="auto-lock">
              <span className="vk-set-row__title">Auto-lock timeout</span>
            </label>
            <select
              id="auto-lock"
              className="vk-select"
              value={autoLockMinutes}
              onChange={(e) => setAutoLockMinutes(Number(e.target.value))}
            >
              {AUTO_LOCK_OPTIONS.map((o) => (
                <option key={o.minutes} value={o.minutes}>
                  {o.label}
                </option>
              ))}
            </select>
          </div>
        </Section>

        <Section label="ACTIVE SESSIONS">
          <SessionList />
        </Section>

        <Section label="BACKUP">
          <BackupSection />
        </Section>

        <Section label="DANGER ZONE">
          <WipeDeviceRow />
        </Section>
      </div>
    </div>
  );
}

export default SecurityScreen;
