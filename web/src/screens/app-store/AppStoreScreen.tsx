import { NotBuilt } from '../../frame/NotBuilt';

export interface AppStoreScreenProps {
  onNavigate: (id: string) => void;
}

export function AppStoreScreen(_props: AppStoreScreenProps) {
  return <NotBuilt screen="App Store" icon="download" />;
}

export default AppStoreScreen;
