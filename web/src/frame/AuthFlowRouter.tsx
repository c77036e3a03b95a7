import { useAuthStore } from '../stores/authStore';
import { useChatsLoaded } from '../stores/chatStore';
import { MainLayout } from './MainLayout';
import * as S from './screens';
import { LoadingPlaceholder, screenSlot } from './screenSlot';

export function AuthFlowRouter() {
  const flowState = useAuthStore((s) => s.flowState);
  // The main layout works on the chats: it waits for them (while the login screen shows, as a rule).
  const chatsLoaded = useChatsLoaded();
  switch (flowState) {
    case 'splash':
    case 'welcome':
      return screenSlot('Welcome', <S.WelcomeScreen />);
    case 'register':
      return screenSlot('Register', <S.RegisterScreen />);
    case 'login':
      return screenSlot('Login', <S.LoginScreen />);
    default:
      return chatsLoaded ? <MainLayout /> : <LoadingPlaceholder />;
  }
}
