import { NotBuilt } from '../../frame/NotBuilt';
import type { SettingsNavigate } from '../../frame/screens';

export interface AgentsScreenProps {
  onNavigate: SettingsNavigate;
}

export function AgentsScreen(_props: AgentsScreenProps) {
  return <NotBuilt screen="Agents" icon="agent" />;
}

export default AgentsScreen;
