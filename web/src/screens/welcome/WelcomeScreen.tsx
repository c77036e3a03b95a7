// First start and after a sign-out: what VESK is, and the two ways in.
import type { CSSProperties } from 'react';
import { Icon, type IconName } from '../../components/Icon';
import { useAuthStore } from '../../stores';
import { widgetCatalogue } from '../../widgets/catalogue';
import { LogoOrb } from '../onboarding/LogoOrb';
import '../onboarding/onboarding.css';

const FEATURES: Array<{ icon: IconName; text: string; at: number }> = [
  // Messages to people cross the relay readable by it: what the lock stands for is the PIN and
  // the TLS link to a remote relay, not end-to-end encryption.
  { icon: 'lock', text: 'PIN-locked app; TLS to a remote relay', at: 650 },
  { icon: 'wallet', text: 'Wallet-based identity — no phone number', at: 770 },
  { icon: 'hub', text: `${widgetCatalogue.length} widgets for your command center`, at: 890 },
];

const appear = (delay: number, duration: number): CSSProperties =>
  ({ '--vk-delay': `${delay}ms`, '--vk-dur': `${duration}ms` }) as CSSProperties;

export function WelcomeScreen() {
  const setFlowState = useAuthStore((s) => s.setFlowState);
  return (
    <div className="vk-onboard" data-testid="welcome-screen">
      <div className="vk-onboard__column">
        <LogoOrb size={64} radius={20} letterSize={26} glowing className="vk-welcome__orb" />
        <h1 className="vk-welcome__title vk-appear" style={appear(300, 500)}>
          VESK
        </h1>
        <p className="vk-welcome__tagline vk-appear" style={appear(500, 500)}>
          Wallet messaging. Your keys. Your data.
        </p>
        <ul className="vk-welcome__features">
          {FEATURES.map((f) => (
            <li key={f.icon} className="vk-feature vk-appear" style={appear(f.at, 350)}>
              <span className="vk-feature__tile">
                <Icon name={f.icon} size={18} />
              </span>
              {f.text}
            </li>
          ))}
        </ul>
        <div className="vk-welcome__actions vk-appear" style={appear(1060, 400)}>
          <button type="button" className="vk-btn vk-btn--primary vk-btn--block" onClick={() => setFlowState('register')}>
            Get Started
          </button>
          <button type="button" className="vk-btn vk-btn--outline vk-btn--block" onClick={() => setFlowState('login')}>
            I already have a wallet
          </button>
        </div>
      </div>
      <div className="vk-welcome__version vk-appear vk-appear--fade" style={appear(1060, 600)}>
        v0.2.0
      </div>
    </div>
  );
}

export default WelcomeScreen;
