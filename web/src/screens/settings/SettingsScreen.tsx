// The settings home: a summary of the system's state, the accent, the relay and the wipe.
import { Icon } from '../../components/Icon';
import { useNav, type SettingsNavigate } from '../../frame/nav';
import { ACCENT_PALETTES } from '../../theme/accent';
import { useAuthStore, useRelayStore, useSettingsStore } from '../../stores';
import { ProfileCard } from './ProfileCard';
import { RelaySection } from './RelaySection';
import { Section } from './Section';
import { SettingsRow } from './SettingsRow';
import { WipeDeviceRow } from './WipeDeviceRow';
import './settings.css';

export interface SettingsScreenProps {
  onNavigate: SettingsNavigate;
}

const COLOURS = {
  green: 'var(--vk-good)',
  cyan: 'var(--vk-accent)',
  warning: 'var(--vk-warn)',
  danger: 'var(--vk-bad)',
  muted: 'var(--vk-fg-3)',
} as const;

/** The relay card's value and colour for a relay status. */
export function relayStatusView(status: string): { value: string; colour: string } {
  switch (status) {
    case 'connected':
      return { value: 'Connected', colour: COLOURS.green };
    case 'connecting':
      return { value: 'Connecting…', colour: COLOURS.cyan };
    case 'reconnecting':
      return { value: 'Reconnecting…', colour: COLOURS.warning };
    default:
      return { value: 'Offline', colour: COLOURS.danger };
  }
}

/** First 8 characters, "..." and the last 6. */
export function shortAddress(address: string): string {
  return `${address.slice(0, 8)}...${address.slice(-6)}`;
}

interface StatusCardProps {
  icon: string;
  title: string;
  value: string;
  colour: string;
  onClick?: () => void;
}

function StatusCard({ icon, title, value, colour, onClick }: StatusCardProps) {
  const body = (
    <>
      <Icon name={icon} size={18} />
      <span className="vk-status-card__title">{title.toUpperCase()}</span>
      <span className="vk-status-card__value" style={{ color: colour }}>
        {value}
      </span>
    </>
  );
  if (!onClick) {
    return (
      <div className="vk-status-card" data-testid={`status-${title}`}>
        {body}
      </div>
    );
  }
  return (
    <button type="button" className="vk-status-card" data-testid={`status-${title}`} onClick={onClick}>
      {body}
    </button>
  );
}

export function SettingsScreen({ onNavigate }: SettingsScreenProps) {
  const nav = useNav();
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const relayStatus = useRelayStore((s) => s.status);
  const theme = useSettingsStore((s) => s.theme);
  const setTheme = useSettingsStore((s) => s.setTheme);
  const { enabledModels, maxConcurrent } = useSettingsStore((s) => s.agentConfig);
  const relay = relayStatusView(relayStatus);

  return (
    <div className="vk-set cyber-scroll vesk-screen-enter" data-testid="settings-home">
      <div className="vk-set__column">
        <ProfileCard />

        <Section label="SYSTEM STATUS">
          <div className="vk-status-grid">
            <StatusCard
              icon="wallet"
              title="Wallet"
              value={walletAddress ? 'Connected' : 'Not connected'}
              colour={walletAddress ? COLOURS.green : COLOURS.muted}
              onClick={() => onNavigate('wallet')}
            />
            <StatusCard icon="link" title="Relay" value={relay.value} colour={relay.colour} />
            <StatusCard
              icon="agent"
              title="Agents"
              value={`${enabledModels.length} models`}
              colour={COLOURS.cyan}
              onClick={() => onNavigate('agents')}
            />
            <StatusCard icon="shield-check" title="Encryption" value="In transit" colour={COLOURS.cyan} />
          </div>
        </Section>

        <Section label="APPEARANCE">
          <div className="vk-accents">
            {ACCENT_PALETTES.map((p) => (
              <button
                key={p.id}
                type="button"
                className="vk-accent-btn"
                aria-label={`${p.label} accent`}
                aria-pressed={theme === p.id}
                onClick={() => setTheme(p.id)}
              >
                <span className="vk-accent-btn__swatch" style={{ background: p.hex }} />
                {p.label.toUpperCase()}
              </button>
            ))}
          </div>
        </Section>

        <Section label="ACCOUNT">
          <SettingsRow icon="user" title="Profile" subtitle="Edit name, avatar, status message" onClick={() => onNavigate('profile')} />
          <SettingsRow
            icon="wallet"
            title="Wallet"
            subtitle={walletAddress ? shortAddress(walletAddress) : 'Connect or create wallet'}
            onClick={() => onNavigate('wallet')}
          />
        </Section>

        <Section label="SECURITY">
          <SettingsRow icon="lock" title="Security & PIN" subtitle="PIN lock, biometrics, auto-lock, sessions" onClick={() => onNavigate('security')} />
          <SettingsRow icon="download" title="Backup" subtitle="Export a copy of the app’s store; it holds no keys" onClick={() => onNavigate('security')} />
        </Section>

        <Section label="PRIVACY">
          <SettingsRow icon="shield" title="Privacy Settings" subtitle="Read receipts, online status, typing indicators" onClick={() => onNavigate('security')} />
        </Section>

        <Section label="RELAY">
          <RelaySection />
        </Section>

        <Section label="AGENTS">
          <SettingsRow
            icon="agent"
            title="AI Agents"
            subtitle={`${enabledModels.length} models enabled, max ${maxConcurrent} concurrent`}
            onClick={() => onNavigate('agents')}
          />
        </Section>

        <Section label="DIAGNOSTICS">
          <SettingsRow icon="pulse" title="Diagnostics" subtitle="Runtime state, recent errors, app info" onClick={() => nav.navigateSettings('diagnostics')} />
        </Section>

        <Section label="DANGER ZONE">
          <WipeDeviceRow />
        </Section>

        <Section label="ABOUT">
          <div className="vk-box vk-about">
            <span className="vk-about__name">VESK</span>
            <span style={{ color: 'var(--vk-accent)', fontSize: 12, fontFamily: 'var(--vk-font-mono)' }}>v0.2.0-alpha</span>
            <span className="vk-muted">Privacy-first messenger + widget hub</span>
            <span className="vk-muted">Build 2026-04-08</span>
          </div>
        </Section>
      </div>
    </div>
  );
}

export default SettingsScreen;
