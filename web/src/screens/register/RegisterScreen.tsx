import { NotBuilt } from '../../frame/NotBuilt';

export function RegisterScreen() {
  return <NotBuilt screen="Register" icon="user" />;
}

export default RegisterScreen;
