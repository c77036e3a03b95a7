import { NotBuilt } from '../../frame/NotBuilt';
import type { SettingsNavigate } from '../../frame/screens';

export interface SettingsScreenProps {
  onNavigate: SettingsNavigate;
}

export function SettingsScreen(_props: SettingsScreenProps) {
  return <NotBuilt screen="Settings" icon="settings" />;
}

export default SettingsScreen;
