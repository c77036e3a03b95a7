// The fixed lists of the widget manager and the app store, and what both screens share.
import { widgetRegistry } from '../../widgets/registry';

export interface ManagerEntry {
  id: string;
  title: string;
  category: string;
  description: string;
}

const m = (id: string, title: string, category: string, description: string): ManagerEntry => ({ id, title, category, description });

export const MANAGER_WIDGETS: readonly ManagerEntry[] = [
  m('call-readiness', 'Call Readiness', 'communication', 'Relay, ICE, mic, and camera checks'),
  m('quorin-readiness', 'Quorin Readiness', 'security', 'Protocol launch gate and capability status'),
  m('hyperliquid-dashboard', 'Hyperliquid Dashboard', 'finance', 'Live HYPE/BTC/ETH/SOL perps, OI, funding'),
  m('x-feed', 'X Feed', 'communication', 'Seeded X social feed for market and launch updates'),
  m('defi_positions', 'DeFi Positions', 'finance', 'Legacy DeFi lending, staking, and LP positions'),
  m('dex_volume', 'DEX Volume', 'finance', 'Legacy DEX volume and protocol flow monitor'),
  m('market_sentiment', 'Market Sentiment', 'finance', 'Legacy crypto sentiment gauge'),
  m('on_chain_alerts', 'On-Chain Alerts', 'finance', 'Legacy wallet and contract event alerts'),
  m('positions', 'Positions', 'finance', 'Legacy wallet position monitor'),
  m('price_ticker', 'Price Ticker', 'finance', 'Legacy crypto price ticker'),
  m('whale_alerts', 'Whale Alerts', 'finance', 'Legacy large transfer alert feed'),
  m('notes', 'Notes', 'productivity', 'Quick notes & journal'),
  m('calculator', 'Calculator', 'productivity', 'Math expressions'),
  m('weather', 'Weather', 'system', 'Local forecast'),
  m('crypto_tracker', 'Crypto Tracker', 'finance', 'Live prices'),
  m('system_monitor', 'System Monitor', 'system', 'CPU / RAM / Disk'),
  m('world_clock', 'World Clock', 'productivity', 'Time zones'),
  m('vpn_status', 'VPN Status', 'security', 'Connection guard'),
  m('gas_tracker', 'Gas Tracker', 'finance', 'Ethereum gas prices'),
  m('docker_status', 'Docker', 'developer', 'Container status'),
  m('network_speed', 'Network Speed', 'system', 'Bandwidth monitor'),
  m('voice_memo', 'Voice Memo', 'voice', 'Quick voice recordings'),
];

export type Permission = 'Network' | 'Wallet' | 'Camera' | 'Microphone' | 'Storage' | 'Location' | 'Files';

export interface StoreApp extends ManagerEntry {
  /** 1: installable; 2: "Coming Soon". */
  tier: 1 | 2;
  permissions: Permission[];
}

const a = (id: string, title: string, category: string, tier: 1 | 2, permissions: Permission[], description: string): StoreApp => ({
  id,
  title,
  category,
  description,
  tier,
  permissions,
});

export const STORE_APPS: readonly StoreApp[] = [
  a('call-readiness', 'Call Readiness', 'communication', 1, ['Network', 'Wallet', 'Camera', 'Microphone'], 'Relay, ICE, microphone, and camera readiness checks'),
  a('quorin-readiness', 'Quorin Readiness', 'security', 1, ['Network', 'Wallet'], 'Protocol launch gate and capability status'),
  a('hyperliquid-dashboard', 'Hyperliquid Dashboard', 'finance', 1, ['Network'], 'Live HYPE/BTC/ETH/SOL perps — marks, OI, funding'),
  a('x-feed', 'X Feed', 'communication', 1, ['Storage'], 'Seeded X social feed for market and launch updates'),
  a('defi_positions', 'DeFi Positions', 'finance', 1, ['Storage', 'Wallet'], 'Legacy DeFi lending, staking, and LP positions'),
  a('dex_volume', 'DEX Volume', 'finance', 1, ['Network'], 'Legacy DEX volume and protocol flow monitor'),
  a('market_sentiment', 'Market Sentiment', 'finance', 1, ['Storage'], 'Legacy crypto sentiment gauge'),
  a('on_chain_alerts', 'On-Chain Alerts', 'finance', 1, ['Storage', 'Wallet'], 'Legacy wallet and contract event alerts'),
  a('positions', 'Positions', 'finance', 1, ['Storage', 'Wallet'], 'Legacy wallet position monitor'),
  a('price_ticker', 'Price Ticker', 'finance', 1, ['Storage'], 'Legacy crypto price ticker'),
  a('whale_alerts', 'Whale Alerts', 'finance', 1, ['Storage'], 'Legacy large transfer alert feed'),
  a('notes', 'Notes', 'productivity', 1, ['Storage'], 'Quick notes, journal, and bookmarks'),
  a('calculator', 'Calculator', 'productivity', 1, ['Storage'], 'Math expressions & unit conversions'),
  a('weather', 'Weather', 'system', 1, ['Network', 'Location'], 'Local forecast & weather radar'),
  a('crypto_tracker', 'Crypto Tracker', 'finance', 1, ['Network'], 'Live prices for BTC, ETH, SOL & more'),
  a('system_monitor', 'System Monitor', 'system', 1, ['Storage'], 'CPU, memory, disk, battery'),
  a('translator', 'Translator', 'ai', 2, ['Network'], 'AI-powered multi-language translation'),
  a('world_clock', 'World Clock', 'productivity', 1, ['Storage'], 'Multiple time zones at a glance'),
  a('vpn_status', 'VPN Status', 'security', 1, ['Network'], 'WireGuard / VPN connection guard'),
  a('gas_tracker', 'Gas Tracker', 'finance', 1, ['Network'], 'Ethereum gas price tracker'),
  a('docker_status', 'Docker', 'developer', 2, ['Network', 'Files'], 'Container management dashboard'),
  a('network_speed', 'Network Speed', 'system', 1, ['Network'], 'Real-time bandwidth monitor'),
  a('voice_memo', 'Voice Memo', 'voice', 2, ['Microphone', 'Storage'], 'Record and transcribe voice notes'),
  a('defi_dashboard', 'DeFi Dashboard', 'finance', 2, ['Network', 'Wallet'], 'Portfolio tracking across chains'),
  a('code_runner', 'Code Runner', 'developer', 2, ['Storage'], 'Run code snippets in browser'),
  a('ai_chat', 'AI Chat', 'ai', 2, ['Network', 'Storage'], 'Chat with local LLM models'),
  a('file_manager', 'File Manager', 'productivity', 2, ['Storage', 'Files'], 'Encrypted file storage and sharing'),
];

const CATEGORY_ICONS: Record<string, string> = {
  finance: 'finance',
  ai: 'ai',
  productivity: 'productivity',
  knowledge: 'knowledge',
  media: 'media',
  voice: 'voice',
  security: 'security',
  system: 'system',
  developer: 'dev',
  communication: 'chat',
};

export function categoryIcon(category: string): string {
  return Object.prototype.hasOwnProperty.call(CATEGORY_ICONS, category) ? CATEGORY_ICONS[category] : 'hub';
}

export const PERMISSION_COLOURS: Record<string, string> = {
  Network: 'var(--vk-accent)',
  Wallet: 'var(--vk-warn)',
  Files: 'var(--vk-fg-2)',
  Camera: 'var(--vk-accent-2)',
  Microphone: '#f472b6',
  Location: 'var(--vk-good)',
  Notifications: '#fb923c',
  Storage: '#94a3b8',
};

export function matchesText(query: string, ...fields: string[]): boolean {
  const q = query.trim().toLowerCase();
  return q === '' || fields.some((f) => f.toLowerCase().includes(q));
}

/** Installs only ids with a registry component; the refusal goes to the console. */
export function canInstall(id: string, who: 'WidgetManager' | 'AppStore'): boolean {
  if (widgetRegistry.has(id)) return true;
  console.error(`[${who}] Refusing to install "${id}" — no registry component.`);
  return false;
}
