// 25 points each for a PIN, a backup (never recorded, so never counted), auto-lock and biometrics.
import { useAuthStore, useSettingsStore } from '../../stores';
import { AUTO_LOCK_NEVER } from '../../stores/settingsStore';

export interface ScoreView {
  score: number;
  label: 'Weak' | 'Fair' | 'Good' | 'Strong';
  colour: string;
}

export function securityScore(hasPin: boolean, autoLockMinutes: number, biometricEnabled: boolean): ScoreView {
  const score = (hasPin ? 25 : 0) + (autoLockMinutes < AUTO_LOCK_NEVER ? 25 : 0) + (biometricEnabled ? 25 : 0);
  if (score < 25) return { score, label: 'Weak', colour: 'var(--vk-bad)' };
  if (score < 50) return { score, label: 'Fair', colour: 'var(--vk-warn)' };
  if (score < 75) return { score, label: 'Good', colour: 'var(--vk-accent)' };
  return { score, label: 'Strong', colour: 'var(--vk-accent)' };
}

const RADIUS = 30;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

export function SecurityScore() {
  const pinHash = useAuthStore((s) => s.pinHash);
  const biometricEnabled = useAuthStore((s) => s.biometricEnabled);
  const autoLockMinutes = useSettingsStore((s) => s.autoLockMinutes);
  const { score, label, colour } = securityScore(pinHash !== null, autoLockMinutes, biometricEnabled);
  return (
    <div className="vk-box" style={{ flexDirection: 'row', alignItems: 'center', gap: 16 }} data-testid="security-score">
      <div style={{ position: 'relative', width: 68, height: 68 }}>
        <svg width={68} height={68} viewBox="0 0 68 68" aria-hidden="true">
          <circle cx={34} cy={34} r={RADIUS} fill="none" stroke="var(--vk-line)" strokeWidth={4} />
          <circle
            cx={34}
            cy={34}
            r={RADIUS}
            fill="none"
            stroke={colour}
            strokeWidth={4}
            strokeLinecap="round"
            strokeDasharray={CIRCUMFERENCE}
            strokeDashoffset={CIRCUMFERENCE * (1 - score / 100)}
            transform="rotate(-90 34 34)"
            style={{ transition: 'stroke-dashoffset 500ms ease' }}
          />
        </svg>
        <span
          style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', fontWeight: 700, fontSize: 18 }}
        >
          {score}
        </span>
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
        <span style={{ color: colour, fontWeight: 700, fontSize: 16 }} data-testid="security-label">
          {label}
        </span>
        <span className="vk-muted">Security score — {score}/100</span>
      </div>
    </div>
  );
}
