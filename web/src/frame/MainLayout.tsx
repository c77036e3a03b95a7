import type { ReactNode } from 'react';
import { hubSubFor, settingsSubFor, useNav, type Nav, type SettingsNavigate } from './nav';
import * as S from './screens';
import { screenSlot } from './screenSlot';

export const NARROW_QUERY = '(max-width: 860px)';

/** Read on every draw; the layout follows the window's width at the next redraw. */
export function isNarrow(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(NARROW_QUERY).matches;
}

function chatScreen(nav: Nav, sub: string, narrow: boolean): ReactNode {
  switch (sub) {
    case 'info':
      return screenSlot('Chat Info', <S.ChatInfoScreen />);
    case 'new':
      return screenSlot('New Chat', <S.NewChatScreen prefillInput={nav.chatNewPrefill} />);
    case 'search':
      return screenSlot('Search', <S.SearchScreen />);
    case 'thread':
      return screenSlot('Chat Thread', <S.ChatThreadScreen listBeside={!narrow} />);
    default:
      return narrow ? screenSlot('Chat List', <S.ChatListScreen />) : screenSlot('Chat Thread', <S.ChatThreadScreen listBeside />);
  }
}

function hubScreen(nav: Nav): ReactNode {
  const onNavigate = (id: string) => nav.navigateHub(hubSubFor(id));
  switch (nav.hubSub) {
    case 'manager':
      return screenSlot('Widget Manager', <S.WidgetManagerScreen onNavigate={onNavigate} />);
    case 'store':
      return screenSlot('App Store', <S.AppStoreScreen onNavigate={onNavigate} />);
    case 'call-lab':
      return screenSlot('Call Lab', <S.CallLabScreen onNavigate={onNavigate} />);
    default:
      return screenSlot('Hub Home', <S.HubHomeScreen onNavigate={onNavigate} />);
  }
}

function settingsScreen(nav: Nav): ReactNode {
  const onNavigate: SettingsNavigate = (id, options) => nav.navigateSettings(settingsSubFor(id), options);
  switch (nav.settingsSub) {
    case 'profile':
      return screenSlot('Profile', <S.ProfileScreen onNavigate={onNavigate} />);
    case 'security':
      return screenSlot('Security', <S.SecurityScreen onNavigate={onNavigate} />);
    case 'wallet':
      return screenSlot(
        'Wallet',
        <S.WalletScreen onNavigate={onNavigate} sendRecipientPrefill={nav.walletSendRecipient} qivNamePrefill={nav.walletQivName} />,
      );
    case 'agents':
      return screenSlot('Agents', <S.AgentsScreen onNavigate={onNavigate} />);
    case 'diagnostics':
      return screenSlot('Diagnostics', <S.DiagnosticsScreen />);
    default:
      return screenSlot('Settings', <S.SettingsScreen onNavigate={onNavigate} />);
  }
}

export function MainLayout() {
  const nav = useNav();
  const narrow = isNarrow();

  if (nav.activeTab === 'chats') {
    if (narrow) return <div className="vesk-narrow-layout" data-layout="narrow">{chatScreen(nav, nav.chatSub, true)}</div>;
    return (
      <div className="vesk-desktop-workbench vesk-desktop-chat-workbench" data-layout="wide">
        <aside className="vesk-desktop-chat-sidebar">{screenSlot('Chat List', <S.ChatListScreen />)}</aside>
        <section className="vesk-desktop-chat-stage">{chatScreen(nav, nav.chatSub, false)}</section>
      </div>
    );
  }

  const screen = nav.activeTab === 'hub' ? hubScreen(nav) : settingsScreen(nav);
  if (narrow) return <div className="vesk-narrow-layout" data-layout="narrow">{screen}</div>;
  return (
    <div className="vesk-desktop-workspace" data-layout="wide">
      <div className="vesk-desktop-workspace__panel">{screen}</div>
    </div>
  );
}
