import { useCallback, useEffect, useMemo, useState } from 'react';
import { Icon } from '../components/Icon';
import { useAuthStore } from '../stores/authStore';
import { useChatStore } from '../stores/chatStore';
import { useRelayStore } from '../stores/relayStore';
import { AuthFlowRouter } from './AuthFlowRouter';
import {
  initialNav,
  NavContext,
  navigateChatState,
  navigateSettingsState,
  type Nav,
  type NavState,
  type Tab,
} from './nav';
import * as S from './screens';
import { screenSlot } from './screenSlot';

const TABS: { tab: Tab; label: string; icon: string; title: string }[] = [
  { tab: 'chats', label: 'Chats', icon: 'chat', title: 'Chats' },
  { tab: 'hub', label: 'Hub', icon: 'cube', title: 'Hub' },
  { tab: 'settings', label: 'Settings', icon: 'settings', title: 'Settings' },
];

export function statusDotColor(status: string): string {
  if (status === 'connected') return 'var(--vk-good)';
  if (status === 'connecting' || status === 'reconnecting') return 'var(--vk-warn)';
  return 'var(--vk-fg-4)';
}

export function unreadBadge(sum: number): string {
  return sum > 99 ? '99+' : String(sum);
}

/** True for Command/Control + K, the palette's shortcut. */
export function isPaletteShortcut(e: KeyboardEvent): boolean {
  return (e.metaKey || e.ctrlKey) && (e.key === 'k' || e.key === 'K');
}

function useNavigation(): Nav {
  const [state, setState] = useState<NavState>(initialNav);
  const navigate = useCallback((tab: Tab) => setState((s) => ({ ...s, activeTab: tab })), []);
  const navigateChat = useCallback<Nav['navigateChat']>((sub, o) => setState((s) => navigateChatState(s, sub, o)), []);
  const navigateHub = useCallback<Nav['navigateHub']>((sub) => setState((s) => ({ ...s, activeTab: 'hub', hubSub: sub })), []);
  const navigateSettings = useCallback<Nav['navigateSettings']>((sub, o) => setState((s) => navigateSettingsState(s, sub, o)), []);
  return useMemo(
    () => ({ ...state, navigate, navigateChat, navigateHub, navigateSettings }),
    [state, navigate, navigateChat, navigateHub, navigateSettings],
  );
}

function Rail({ nav }: { nav: Nav }) {
  const status = useRelayStore((s) => s.status);
  const userName = useAuthStore((s) => s.userName);
  const userAvatar = useAuthStore((s) => s.userAvatar);
  const unread = useChatStore((s) => s.chats.reduce((n, c) => n + (c.unreadCount ?? 0), 0));
  const initial = userName?.trim().charAt(0).toUpperCase() || '?';

  return (
    <nav className="vk-rail" aria-label="Primary">
      <div className="vk-rail__brand" title={`Relay: ${status}`}>
        <span className="vk-rail__mark">V</span>
        <span className="vk-rail__status" data-status={status} style={{ background: statusDotColor(status) }} />
      </div>
      <div className="vk-rail__nav">
        {TABS.map(({ tab, label, icon }) => {
          const active = nav.activeTab === tab;
          const badge = tab === 'chats' && unread > 0 ? unreadBadge(unread) : null;
          return (
            <button
              key={tab}
              type="button"
              className={active ? 'vk-rail__btn is-active' : 'vk-rail__btn'}
              aria-current={active ? 'page' : undefined}
              aria-label={badge ? `${label} — ${unread} unread` : label}
              onClick={() => nav.navigate(tab)}
            >
              <Icon name={icon} size={20} />
              <span className="vk-rail__label">{label}</span>
              {badge && <span className="vk-rail__btn-badge">{badge}</span>}
            </button>
          );
        })}
      </div>
      <button
        type="button"
        className="vk-rail__avatar"
        aria-label="Profile"
        title={userName || 'Profile'}
        onClick={() => nav.navigateSettings('profile')}
      >
        {userAvatar ? <img src={userAvatar} alt="" /> : <span>{initial}</span>}
      </button>
    </nav>
  );
}

export function AppShell() {
  const nav = useNavigation();
  const flowState = useAuthStore((s) => s.flowState);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const closePalette = useCallback(() => setPaletteOpen(false), []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isPaletteShortcut(e)) return;
      e.preventDefault();
      // Only the main layout has a palette: a press on the login screen must not leave it
      // waiting to open at unlock.
      if (useAuthStore.getState().flowState !== 'authenticated') return;
      setPaletteOpen((open) => !open);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  // Locked while open (auto-lock), the palette does not come back with the unlock either.
  useEffect(() => {
    if (flowState !== 'authenticated') setPaletteOpen(false);
  }, [flowState]);

  if (flowState !== 'authenticated') {
    return (
      <div className="vk-shell vk-shell--public">
        <NavContext.Provider value={nav}>
          <AuthFlowRouter />
        </NavContext.Provider>
      </div>
    );
  }

  const title = TABS.find((t) => t.tab === nav.activeTab)?.title ?? '';
  return (
    <div className="vk-shell" data-palette-open={paletteOpen ? 'true' : 'false'}>
      <Rail nav={nav} />
      <main className="vk-main">
        <header className="vk-topbar">
          <h1 className="vk-topbar__title">
            <span className="vk-topbar__mark" aria-hidden="true">
              {'// '}
            </span>
            {title}
          </h1>
        </header>
        <div className="vk-content">
          <NavContext.Provider value={nav}>
            <AuthFlowRouter />
            {screenSlot('Command Palette', <S.CommandPalette open={paletteOpen} onClose={closePalette} nav={nav} />, null)}
            {screenSlot('Incoming Calls', <S.IncomingCallToaster />, null)}
          </NavContext.Provider>
        </div>
      </main>
    </div>
  );
}
