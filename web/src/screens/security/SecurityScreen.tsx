import { NotBuilt } from '../../frame/NotBuilt';
import type { SettingsNavigate } from '../../frame/screens';

export interface SecurityScreenProps {
  onNavigate: SettingsNavigate;
}

export function SecurityScreen(_props: SecurityScreenProps) {
  return <NotBuilt screen="Security" icon="shield" />;
}

export default SecurityScreen;
