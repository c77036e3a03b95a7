import { NotBuilt } from '../../frame/NotBuilt';

export interface HubHomeScreenProps {
  onNavigate?: (id: string) => void;
}

export function HubHomeScreen(_props: HubHomeScreenProps) {
  return <NotBuilt screen="Hub Home" icon="cube" />;
}

export default HubHomeScreen;
