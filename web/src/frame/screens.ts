// Every screen and frame module is loaded on first use through these lazy slots.
import { lazy } from 'react';

export const WelcomeScreen = lazy(() => import('../screens/welcome/WelcomeScreen'));
export const RegisterScreen = lazy(() => import('../screens/register/RegisterScreen'));
export const LoginScreen = lazy(() => import('../screens/login/LoginScreen'));

export const ChatListScreen = lazy(() => import('../screens/chat-list/ChatListScreen'));
export const ChatThreadScreen = lazy(() => import('../screens/chat-thread/ChatThreadScreen'));
export const ChatInfoScreen = lazy(() => import('../screens/chat-info/ChatInfoScreen'));
export const NewChatScreen = lazy(() => import('../screens/new-chat/NewChatScreen'));
export const SearchScreen = lazy(() => import('../screens/search/SearchScreen'));

export const HubHomeScreen = lazy(() => import('../screens/hub-home/HubHomeScreen'));
export const WidgetManagerScreen = lazy(() => import('../screens/widget-manager/WidgetManagerScreen'));
export const AppStoreScreen = lazy(() => import('../screens/app-store/AppStoreScreen'));
export const CallLabScreen = lazy(() => import('../screens/call-lab/CallLabScreen'));

export const SettingsScreen = lazy(() => import('../screens/settings/SettingsScreen'));
export const ProfileScreen = lazy(() => import('../screens/profile/ProfileScreen'));
export const SecurityScreen = lazy(() => import('../screens/security/SecurityScreen'));
export const WalletScreen = lazy(() => import('../screens/wallet/WalletScreen'));
export const AgentsScreen = lazy(() => import('../screens/agents/AgentsScreen'));
export const DiagnosticsScreen = lazy(() => import('../screens/diagnostics/DiagnosticsScreen'));

export const CommandPalette = lazy(() => import('../palette/CommandPalette'));
// Development builds only (`npm run dev`, or a build with VITE_VESK_DEV_SEEDER=1): the seeder
// replaces or erases every chat without the PIN, and chats have no backup. In other builds the
// condition folds to false and the seeder's module is left out of the bundle.
export const DevSeeder =
  import.meta.env.DEV || import.meta.env.VITE_VESK_DEV_SEEDER === '1' ? lazy(() => import('../palette/DevSeeder')) : null;
export const RelayBootstrap = lazy(() => import('../session/RelayBootstrap'));
export const IncomingCallToaster = lazy(() => import('../calls/IncomingCallToaster'));
