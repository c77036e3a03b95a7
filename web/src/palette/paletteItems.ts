import type { IconName } from '../components/Icon';
import type { Nav } from '../frame/nav';
import { disconnectRelay, reconnectRelay } from '../relay/relayConnection';
import { lockApp } from '../session/lockApp';
import { chatStore } from '../stores/chatStore';
import type { ChatRecord } from '../stores/records';
import { widgetStore } from '../stores/widgetStore';
import type { PaletteCategory } from './ranking';

export interface PaletteItem {
  id: string;
  label: string;
  sublabel: string;
  category: PaletteCategory;
  icon: IconName | (string & {});
  run(): void;
}

export interface PaletteWidget {
  id: string;
  name: string;
  description: string;
  icon?: string;
}

export interface PaletteSources {
  chats: readonly ChatRecord[];
  relayStatus: string;
  nav: Nav;
  /** Catalogue entries that have a registered component, in catalogue order. */
  widgets: readonly PaletteWidget[];
}

const SETTINGS: [sub: 'home' | 'profile' | 'security' | 'wallet' | 'agents', label: string, sublabel: string, icon: string][] = [
  ['home', 'Settings Home', 'All settings', 'settings'],
  ['profile', 'Profile Settings', 'Edit name, avatar', 'user'],
  ['security', 'Security Settings', 'PIN, biometrics, sessions', 'shield-check'],
  ['wallet', 'Wallet Settings', 'Manage wallet', 'wallet'],
  ['agents', 'Agent Settings', 'AI models & runtime', 'agent'],
];

export function buildPaletteItems({ chats, relayStatus, nav, widgets }: PaletteSources): PaletteItem[] {
  const connected = relayStatus === 'connected';
  const items: PaletteItem[] = [
    {
      id: 'action:new-chat',
      label: 'New Chat',
      sublabel: 'Start a new conversation',
      category: 'Action',
      icon: 'compose',
      run: () => nav.navigateChat('new'),
    },
    {
      id: 'action:lock-app',
      label: 'Lock App',
      sublabel: 'Require PIN to re-enter',
      category: 'Action',
      icon: 'lock',
      run: () => void lockApp(),
    },
    {
      id: 'action:toggle-online',
      label: connected ? 'Go Offline' : 'Go Online',
      sublabel: `Relay is currently ${relayStatus}`,
      category: 'Action',
      icon: 'link',
      run: () => (connected ? disconnectRelay() : reconnectRelay()),
    },
    { id: 'action:open-hub', label: 'Open Hub', sublabel: 'Widget dashboard', category: 'Action', icon: 'hub', run: () => nav.navigate('hub') },
  ];
  for (const chat of chats) {
    const unread = chat.unreadCount ?? 0;
    items.push({
      id: `chat:${chat.id}`,
      // A chat stored without a name is listed as the thread names it.
      label: chat.name || 'Chat',
      sublabel: unread > 0 ? `${unread} unread` : 'Chat',
      category: 'Chat',
      icon: 'chat',
      run: () => {
        chatStore.getState().setCurrentChat(chat.id);
        nav.navigateChat('thread');
      },
    });
  }
  for (const w of widgets) {
    items.push({
      id: `widget:${w.id}`,
      label: w.name,
      sublabel: w.description,
      category: 'Widget',
      icon: w.icon || 'cube',
      run: () => {
        const s = widgetStore.getState();
        s.installWidget(w.id);
        s.enableWidget(w.id);
        nav.navigate('hub');
      },
    });
  }
  for (const [sub, label, sublabel, icon] of SETTINGS) {
    items.push({ id: `settings:${sub}`, label, sublabel, category: 'Settings', icon, run: () => nav.navigateSettings(sub) });
  }
  return items;
}
