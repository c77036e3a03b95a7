// Every widget id the system accepts, mapped to its component. Each component is a module of
// its own, fetched by its own import() the first time it is mounted (the build puts related
// modules in one file: moduleGroups.ts): listing or looking up ids loads nothing.
import type { ComponentType } from 'react';
import type { WidgetProps } from './widgetProps';

export type { WidgetProps };

export interface WidgetModule {
  default: ComponentType<WidgetProps>;
}

export interface WidgetRegistration {
  /** The component's name, which is also its module's file name under modules/. */
  component: string;
  load: () => Promise<WidgetModule>;
}

const loaders = {
  ClipboardHistory: () => import('./modules/ClipboardHistory'),
  WorldClock: () => import('./modules/WorldClock'),
  WeatherBrief: () => import('./modules/WeatherBrief'),
  QuickNotes: () => import('./modules/QuickNotes'),
  Bookmarks: () => import('./modules/Bookmarks'),
  RssReader: () => import('./modules/RssReader'),
  CpuMonitor: () => import('./modules/CpuMonitor'),
  MemoryDisk: () => import('./modules/MemoryDisk'),
  NetworkSpeed: () => import('./modules/NetworkSpeed'),
  BatteryStatus: () => import('./modules/BatteryStatus'),
  PriceTicker: () => import('./modules/PriceTicker'),
  HyperliquidDashboard: () => import('./modules/HyperliquidDashboard'),
  XFeed: () => import('./modules/XFeed'),
  GasTracker: () => import('./modules/GasTracker'),
  Portfolio: () => import('./modules/Portfolio'),
  WhaleAlerts: () => import('./modules/WhaleAlerts'),
  DeFiPositions: () => import('./modules/DeFiPositions'),
  MarketSentiment: () => import('./modules/MarketSentiment'),
  DexVolume: () => import('./modules/DexVolume'),
  OnChainAlerts: () => import('./modules/OnChainAlerts'),
  GmailInbox: () => import('./modules/GmailInbox'),
  CallReadiness: () => import('./modules/CallReadiness'),
  QuorinReadiness: () => import('./modules/QuorinReadiness'),
  GoogleCalendar: () => import('./modules/GoogleCalendar'),
  CalendarAgenda: () => import('./modules/CalendarAgenda'),
  DailyStandup: () => import('./modules/DailyStandup'),
  QuickActions: () => import('./modules/QuickActions'),
  PromptLibrary: () => import('./modules/PromptLibrary'),
  ModelStatus: () => import('./modules/ModelStatus'),
  TokenUsage: () => import('./modules/TokenUsage'),
  AiChatHistory: () => import('./modules/AiChatHistory'),
  DevConsole: () => import('./modules/DevConsole'),
  GithubFeed: () => import('./modules/GithubFeed'),
  CiStatus: () => import('./modules/CiStatus'),
  ProcessManager: () => import('./modules/ProcessManager'),
  DockerContainers: () => import('./modules/DockerContainers'),
  VoiceMemos: () => import('./modules/VoiceMemos'),
  MusicPlayer: () => import('./modules/MusicPlayer'),
  ScreenshotTool: () => import('./modules/ScreenshotTool'),
  FileDrop: () => import('./modules/FileDrop'),
  GoogleDrive: () => import('./modules/GoogleDrive'),
  TotpVault: () => import('./modules/TotpVault'),
  VpnStatus: () => import('./modules/VpnStatus'),
  HabitStreak: () => import('./modules/HabitStreak'),
  ClipboardFormatter: () => import('./modules/ClipboardFormatter'),
  ProjectTracker: () => import('./modules/ProjectTracker'),
  PomodoroTimer: () => import('./modules/PomodoroTimer'),
  KanbanBoard: () => import('./modules/KanbanBoard'),
  Calculator: () => import('./modules/Calculator'),
} satisfies Record<string, () => Promise<WidgetModule>>;

export type WidgetComponentName = keyof typeof loaders;

const registrations = new Map<WidgetComponentName, WidgetRegistration>();
for (const [component, load] of Object.entries(loaders) as Array<[WidgetComponentName, () => Promise<WidgetModule>]>) {
  registrations.set(component, { component, load });
}

const ID_TO_COMPONENT: Array<[string, WidgetComponentName]> = [
  ['clipboard-history', 'ClipboardHistory'],
  ['world-clock', 'WorldClock'],
  ['weather-brief', 'WeatherBrief'],
  ['quick-notes', 'QuickNotes'],
  ['bookmarks', 'Bookmarks'],
  ['rss-reader', 'RssReader'],
  ['cpu-monitor', 'CpuMonitor'],
  ['memory-disk', 'MemoryDisk'],
  ['network-speed', 'NetworkSpeed'],
  ['battery-status', 'BatteryStatus'],
  ['price-ticker', 'PriceTicker'],
  ['price_ticker', 'PriceTicker'],
  ['hyperliquid-dashboard', 'HyperliquidDashboard'],
  ['x-feed', 'XFeed'],
  ['gas-tracker', 'GasTracker'],
  ['portfolio', 'Portfolio'],
  ['whale-alerts', 'WhaleAlerts'],
  ['defi-positions', 'DeFiPositions'],
  ['positions', 'Portfolio'],
  ['market_sentiment', 'MarketSentiment'],
  ['whale_alerts', 'WhaleAlerts'],
  ['dex_volume', 'DexVolume'],
  ['on_chain_alerts', 'OnChainAlerts'],
  ['defi_positions', 'DeFiPositions'],
  ['gmail-inbox', 'GmailInbox'],
  ['call-readiness', 'CallReadiness'],
  ['quorin-readiness', 'QuorinReadiness'],
  ['google-calendar', 'GoogleCalendar'],
  ['calendar-agenda', 'CalendarAgenda'],
  ['daily-standup', 'DailyStandup'],
  ['quick-actions', 'QuickActions'],
  ['prompt-library', 'PromptLibrary'],
  ['model-status', 'ModelStatus'],
  ['token-usage', 'TokenUsage'],
  ['ai-chat-history', 'AiChatHistory'],
  ['dev-console', 'DevConsole'],
  ['github-feed', 'GithubFeed'],
  ['ci-status', 'CiStatus'],
  ['process-manager', 'ProcessManager'],
  ['docker-containers', 'DockerContainers'],
  ['voice-memos', 'VoiceMemos'],
  ['music-player', 'MusicPlayer'],
  ['screenshot-tool', 'ScreenshotTool'],
  ['file-drop', 'FileDrop'],
  ['google-drive', 'GoogleDrive'],
  ['totp-vault', 'TotpVault'],
  ['vpn-status', 'VpnStatus'],
  ['habit-streak', 'HabitStreak'],
  ['clipboard-formatter', 'ClipboardFormatter'],
  ['project-tracker', 'ProjectTracker'],
  ['pomodoro-timer', 'PomodoroTimer'],
  ['kanban-board', 'KanbanBoard'],
  ['market-sentiment', 'MarketSentiment'],
  ['on-chain-alerts', 'OnChainAlerts'],
  ['calculator', 'Calculator'],
  // Ids that only the registry knows (older installs and the manager's rows).
  ['weather', 'WeatherBrief'],
  ['notes', 'QuickNotes'],
  ['system_monitor', 'CpuMonitor'],
  ['crypto_tracker', 'PriceTicker'],
  ['hyperliquid_dashboard', 'HyperliquidDashboard'],
  ['x_feed', 'XFeed'],
  ['gas_tracker', 'GasTracker'],
  ['world_clock', 'WorldClock'],
  ['vpn_status', 'VpnStatus'],
  ['network_speed', 'NetworkSpeed'],
  ['voice_memo', 'VoiceMemos'],
  ['docker_status', 'DockerContainers'],
  ['defi_dashboard', 'DeFiPositions'],
];

/** Id to registration; `widgetRegistry.get(id)` is undefined for an id it does not know. */
export const widgetRegistry: ReadonlyMap<string, WidgetRegistration> = new Map(
  ID_TO_COMPONENT.map(([id, component]) => [id, registrations.get(component)!]),
);

/** The ids a widget can be drawn for, each once: a stored id without a component counts for nothing. */
export function drawableIds(ids: readonly string[]): string[] {
  return [...new Set(ids)].filter((id) => widgetRegistry.has(id));
}
