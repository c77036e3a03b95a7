import { createContext, useContext } from 'react';

export type Tab = 'chats' | 'hub' | 'settings';
export type ChatSub = 'list' | 'thread' | 'info' | 'new' | 'search';
export type HubSub = 'home' | 'manager' | 'store' | 'call-lab';
export type SettingsSub = 'home' | 'profile' | 'security' | 'wallet' | 'agents' | 'diagnostics';

export interface NavState {
  activeTab: Tab;
  chatSub: ChatSub | (string & {});
  hubSub: HubSub | (string & {});
  settingsSub: SettingsSub | (string & {});
  chatNewPrefill: string | null;
  walletSendRecipient: string | null;
  walletQivName: string | null;
}

export interface ChatNavOptions {
  newChatInput?: string | null;
}

export interface SettingsNavOptions {
  sendRecipient?: string | null;
  qivName?: string | null;
}

/** What a settings screen calls to open another: the id of a settings row. */
export type SettingsNavigate = (id: string, options?: SettingsNavOptions) => void;
/** What a hub screen calls to open another: the id of a hub screen. */
export type HubNavigate = (id: string) => void;

export interface Nav extends NavState {
  navigate(tab: Tab): void;
  navigateChat(sub: NavState['chatSub'], options?: ChatNavOptions): void;
  navigateHub(sub: NavState['hubSub']): void;
  navigateSettings(sub: NavState['settingsSub'], options?: SettingsNavOptions): void;
}

export const initialNav = (): NavState => ({
  activeTab: 'chats',
  chatSub: 'list',
  hubSub: 'home',
  settingsSub: 'home',
  chatNewPrefill: null,
  walletSendRecipient: null,
  walletQivName: null,
});

/** A prefill carried by a navigation: trimmed, null when missing or blank. */
function prefill(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return t === '' ? null : t;
}

const has = (o: object | undefined, key: string) => !!o && Object.prototype.hasOwnProperty.call(o, key);

export function navigateChatState(s: NavState, sub: NavState['chatSub'], options?: ChatNavOptions): NavState {
  const next = { ...s, activeTab: 'chats' as const, chatSub: sub };
  if (has(options, 'newChatInput')) next.chatNewPrefill = prefill(options!.newChatInput);
  return next;
}

export function navigateSettingsState(s: NavState, sub: NavState['settingsSub'], options?: SettingsNavOptions): NavState {
  const next = { ...s, activeTab: 'settings' as const, settingsSub: sub };
  if (has(options, 'sendRecipient')) next.walletSendRecipient = prefill(options!.sendRecipient);
  if (has(options, 'qivName')) next.walletQivName = prefill(options!.qivName);
  return next;
}

const SETTINGS_SUBS: readonly string[] = ['home', 'profile', 'security', 'wallet', 'agents', 'diagnostics'];
const HUB_SUBS: readonly string[] = ['home', 'manager', 'store', 'call-lab'];

/** The settings sub-screen a settings screen's `onNavigate` id leads to. */
export function settingsSubFor(id: string): SettingsSub {
  if (id === 'settings-home') return 'home';
  return (SETTINGS_SUBS.includes(id) ? id : 'home') as SettingsSub;
}

/** The hub sub-screen a hub screen's `onNavigate` id leads to. */
export function hubSubFor(id: string): HubSub {
  if (id === 'hub-home') return 'home';
  return (HUB_SUBS.includes(id) ? id : 'home') as HubSub;
}

export const NavContext = createContext<Nav | null>(null);

export function useNav(): Nav {
  const nav = useContext(NavContext);
  if (!nav) throw new Error('useNav must be used within NavContext.Provider');
  return nav;
}
