import { NotBuilt } from '../../frame/NotBuilt';

export function WelcomeScreen() {
  return <NotBuilt screen="Welcome" icon="hub" />;
}

export default WelcomeScreen;
