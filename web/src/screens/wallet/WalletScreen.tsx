import { NotBuilt } from '../../frame/NotBuilt';
import type { SettingsNavigate } from '../../frame/screens';

export interface WalletScreenProps {
  onNavigate: SettingsNavigate;
  sendRecipientPrefill?: string | null;
  qivNamePrefill?: string | null;
}

export function WalletScreen(_props: WalletScreenProps) {
  return <NotBuilt screen="Wallet" icon="wallet" />;
}

export default WalletScreen;
