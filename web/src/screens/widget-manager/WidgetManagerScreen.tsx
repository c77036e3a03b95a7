import { NotBuilt } from '../../frame/NotBuilt';

export interface WidgetManagerScreenProps {
  onNavigate: (id: string) => void;
}

export function WidgetManagerScreen(_props: WidgetManagerScreenProps) {
  return <NotBuilt screen="Widget Manager" icon="system" />;
}

export default WidgetManagerScreen;
