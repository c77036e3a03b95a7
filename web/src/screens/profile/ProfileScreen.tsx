import { NotBuilt } from '../../frame/NotBuilt';
import type { SettingsNavigate } from '../../frame/screens';

export interface ProfileScreenProps {
  onNavigate: SettingsNavigate;
}

export function ProfileScreen(_props: ProfileScreenProps) {
  return <NotBuilt screen="Profile" icon="user" />;
}

export default ProfileScreen;
