import { NotBuilt } from '../../frame/NotBuilt';

export function DiagnosticsScreen() {
  return <NotBuilt screen="Diagnostics" icon="pulse" />;
}

export default DiagnosticsScreen;
