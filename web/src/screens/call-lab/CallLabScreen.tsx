import { NotBuilt } from '../../frame/NotBuilt';

export interface CallLabScreenProps {
  onNavigate?: (id: string) => void;
}

export function CallLabScreen(_props: CallLabScreenProps) {
  return <NotBuilt screen="Call Lab" icon="video" />;
}

export default CallLabScreen;
