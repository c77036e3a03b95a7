// The widgets the system offers, in the order the palette lists them. Plain data: reading it
// never loads a widget module.

export type WidgetCategory = 'essentials' | 'system' | 'crypto' | 'communication' | 'security' | 'productivity' | 'ai-dev' | 'media';
export type WidgetTier = 'real' | 'demo';
export type WidgetSize = 'small' | 'medium' | 'large';

export interface WidgetCatalogueEntry {
  id: string;
  name: string;
  description: string;
  category: WidgetCategory;
  tier: WidgetTier;
  sizes: WidgetSize[];
  icon: string;
}

const S: WidgetSize = 'small';
const M: WidgetSize = 'medium';
const L: WidgetSize = 'large';

/** The exchange host that the perps dashboard reads; the same as `perpExchange` in origins.json. */
const PERP_HOST = 'api.hyperliquid.xyz';

type Row = [id: string, name: string, category: WidgetCategory, sizes: WidgetSize[], icon: string, description: string];

const ROWS: Row[] = [
  ['clipboard-history', 'Clipboard History', 'essentials', [S, M, L], 'copy', 'Searchable clipboard history with pin & search'],
  ['world-clock', 'World Clock', 'essentials', [S, M], 'productivity', 'Multi-timezone clocks with analog & digital display'],
  ['weather-brief', 'Weather Brief', 'essentials', [S, M], 'monitor', 'Current weather + 3-day forecast'],
  ['quick-notes', 'Quick Notes', 'essentials', [S, M, L], 'file', 'Markdown notes with auto-save'],
  ['bookmarks', 'Bookmarks', 'essentials', [S, M], 'pin', 'Quick links with folders and favicon'],
  ['rss-reader', 'RSS Reader', 'essentials', [M, L], 'knowledge', 'RSS/Atom feed reader with unified timeline'],
  ['cpu-monitor', 'CPU Monitor', 'system', [S, M], 'system', 'Real-time CPU usage with per-core breakdown'],
  ['memory-disk', 'Memory + Disk', 'system', [S, M], 'system', 'RAM and disk usage monitor'],
  ['network-speed', 'Network Speed', 'system', [S, M], 'network', 'Upload/download speed graph'],
  ['battery-status', 'Battery Status', 'system', [S], 'bolt', 'Battery level and charging state'],
  ['price-ticker', 'Price Ticker', 'crypto', [S, M], 'finance', 'Crypto price watchlist with sparklines'],
  ['price_ticker', 'Price Ticker', 'crypto', [S, M], 'finance', 'Legacy seeded crypto price watchlist'],
  ['hyperliquid-dashboard', 'Hyperliquid Dashboard', 'crypto', [S, M, L], 'finance', `Live Hyperliquid perps — HYPE/BTC/ETH/SOL marks, OI, funding (${PERP_HOST})`],
  ['x-feed', 'X Feed', 'communication', [S, M, L], 'chat', 'Seeded X social feed for market, launch, and relay updates'],
  ['gas-tracker', 'Gas Tracker', 'crypto', [S, M], 'chart', 'Ethereum gas prices with L2 comparison'],
  ['portfolio', 'Portfolio', 'crypto', [M, L], 'wallet', 'Multi-chain portfolio value tracker'],
  ['whale-alerts', 'Whale Alerts', 'crypto', [S, M, L], 'bell', 'Large transaction alerts feed'],
  ['defi-positions', 'DeFi Positions', 'crypto', [M, L], 'finance', 'Active DeFi positions by protocol'],
  ['positions', 'Positions', 'crypto', [M, L], 'wallet', 'Legacy wallet-linked portfolio and position monitor'],
  ['market_sentiment', 'Market Sentiment', 'crypto', [S, M], 'chart', 'Legacy crypto sentiment gauge with trend signal'],
  ['whale_alerts', 'Whale Alerts', 'crypto', [S, M, L], 'bell', 'Legacy large transaction alert feed'],
  ['dex_volume', 'DEX Volume', 'crypto', [M, L], 'chart', 'Legacy DEX trading volume monitor'],
  ['on_chain_alerts', 'On-Chain Alerts', 'crypto', [M, L], 'bell', 'Legacy wallet and contract event alerts'],
  ['defi_positions', 'DeFi Positions', 'crypto', [M, L], 'finance', 'Legacy DeFi lending, staking, and LP positions'],
  ['gmail-inbox', 'Gmail Inbox', 'communication', [S, M, L], 'chat', 'Gmail inbox with unread badge, click to open in browser'],
  ['call-readiness', 'Call Readiness', 'communication', [S, M], 'call', 'Relay, ICE, microphone, and camera readiness checks'],
  ['quorin-readiness', 'Quorin Readiness', 'security', [S, M], 'shield-check', 'Protocol launch gate and capability status'],
  ['google-calendar', 'Google Calendar', 'productivity', [S, M, L], 'productivity', 'Upcoming events from any iCal calendar URL'],
  ['calendar-agenda', 'Calendar Agenda', 'productivity', [S, M], 'productivity', 'Local agenda grouped by Today / Tomorrow / This Week / Later'],
  ['daily-standup', 'Daily Standup', 'productivity', [M, L], 'group', 'Yesterday / Today / Blockers with 7-day history and Slack copy'],
  ['quick-actions', 'Quick Actions', 'ai-dev', [S, M], 'bolt', 'Launch frequent AI command presets with one click'],
  ['prompt-library', 'Prompt Library', 'ai-dev', [S, M, L], 'ai', 'Saved prompts by category with search and copy-to-clipboard'],
  ['model-status', 'Model Status', 'ai-dev', [S, M], 'ai', 'Ollama installed models, loaded state, and test query'],
  ['token-usage', 'Token Usage', 'ai-dev', [S, M], 'chart', 'LLM token consumption with per-model breakdown and cost estimate'],
  ['ai-chat-history', 'AI Chat History', 'ai-dev', [M, L], 'ai', 'Recent AI conversations with full-transcript view'],
  ['dev-console', 'Dev Console', 'ai-dev', [M, L], 'dev', 'Live browser console log viewer with timestamps'],
  ['github-feed', 'GitHub Feed', 'ai-dev', [S, M, L], 'dev', 'GitHub activity stream — pushes, PRs, issues, stars'],
  ['ci-status', 'CI Status', 'ai-dev', [S, M, L], 'dev', 'GitHub Actions workflow runs across tracked repos'],
  ['process-manager', 'Process Manager', 'system', [M, L], 'system', 'Top processes by CPU and memory with kill capability'],
  ['docker-containers', 'Docker Containers', 'ai-dev', [M, L], 'cube', 'Running Docker containers with status and quick controls'],
  ['voice-memos', 'Voice Memos', 'media', [S, M], 'mic', 'Quick voice recordings stored locally in IndexedDB'],
  ['music-player', 'Music Player', 'media', [S, M], 'media', 'Control Spotify or Apple Music with now-playing display'],
  ['screenshot-tool', 'Screenshot Tool', 'media', [S, M], 'camera', 'Quick screen capture with thumbnail gallery'],
  ['file-drop', 'File Drop', 'media', [S, M], 'download', 'Drag-and-drop file staging area for attachments'],
  ['google-drive', 'Google Drive', 'productivity', [S, M, L], 'file', 'Recent Google Drive files with quick-open links'],
  ['totp-vault', 'TOTP Vault', 'security', [S, M], 'key', 'Local TOTP authenticator with countdown rings'],
  ['vpn-status', 'VPN Status', 'security', [S], 'shield', 'Current VPN connection state and public IP information'],
  ['habit-streak', 'Habit Streak', 'productivity', [S, M], 'pulse', 'Track daily habits with 28-day contribution grid'],
  ['clipboard-formatter', 'Clipboard Formatter', 'essentials', [S, M], 'copy', 'Transform clipboard content — case, JSON, URL, base64'],
  ['project-tracker', 'Project Tracker', 'ai-dev', [M, L], 'dev', 'Track projects with nested tasks and priority'],
  ['pomodoro-timer', 'Pomodoro Timer', 'productivity', [S, M], 'pulse', 'Focus timer with session tracking and break reminders'],
  ['kanban-board', 'Kanban Board', 'productivity', [L], 'productivity', 'Drag-and-drop task board with 3 columns'],
  ['market-sentiment', 'Market Sentiment', 'crypto', [S, M], 'chart', 'Crypto Fear & Greed Index gauge with 7-day trend'],
  ['on-chain-alerts', 'On-Chain Alerts', 'crypto', [M, L], 'bell', 'Recent ETH transactions for connected wallet'],
  ['calculator', 'Calculator', 'productivity', [S, M], 'productivity', 'Dependency-free calculator with keyboard input'],
];

/** The 55 offered widgets, in table order. Read-only. */
export const widgetCatalogue: readonly WidgetCatalogueEntry[] = Object.freeze(
  ROWS.map(([id, name, category, sizes, icon, description]) =>
    Object.freeze({ id, name, description, category, tier: 'real' as WidgetTier, sizes, icon }),
  ),
);

/** The first catalogue entry with exactly this id, or undefined (the registry-only ids give undefined). */
export function getWidgetMeta(id: string): WidgetCatalogueEntry | undefined {
  return widgetCatalogue.find((entry) => entry.id === id);
}
