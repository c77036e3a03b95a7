import { useAuthStore } from '../stores/authStore';
import { MainLayout } from './MainLayout';
import * as S from './screens';
import { screenSlot } from './screenSlot';

export function AuthFlowRouter() {
  const flowState = useAuthStore((s) => s.flowState);
  switch (flowState) {
    case 'splash':
    case 'welcome':
      return screenSlot('Welcome', <S.WelcomeScreen />);
    case 'register':
      return screenSlot('Register', <S.RegisterScreen />);
    case 'login':
      return screenSlot('Login', <S.LoginScreen />);
    default:
      return <MainLayout />;
  }
}
