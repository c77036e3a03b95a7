import { NotBuilt } from '../../frame/NotBuilt';

export function LoginScreen() {
  return <NotBuilt screen="Login" icon="lock" />;
}

export default LoginScreen;
