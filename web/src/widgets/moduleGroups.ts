// Which file of the build each widget module goes into. A full hub asks for every widget at
// once, and with a file per module it waited on dozens of fetches, most cards still showing
// their placeholder when the cards appeared; a few files of related widgets arrive together.
// Each widget keeps its own import() and its own card boundary: a file that fails to arrive
// shows the failure, with its Retry, in each card of its own widgets, and every other card
// draws. Read by the build configuration as well as the app, so plain data only.
import type { WidgetComponentName } from './registry';

export const WIDGET_MODULE_GROUPS = {
  everyday: ['ClipboardHistory', 'WorldClock', 'WeatherBrief', 'QuickNotes', 'Bookmarks', 'RssReader', 'ClipboardFormatter', 'VoiceMemos', 'MusicPlayer', 'ScreenshotTool', 'FileDrop'],
  system: ['CpuMonitor', 'MemoryDisk', 'NetworkSpeed', 'BatteryStatus', 'ProcessManager', 'QuorinReadiness', 'TotpVault', 'VpnStatus', 'XFeed', 'GmailInbox', 'CallReadiness'],
  markets: ['PriceTicker', 'HyperliquidDashboard', 'GasTracker', 'Portfolio', 'WhaleAlerts', 'DeFiPositions', 'MarketSentiment', 'DexVolume', 'OnChainAlerts'],
  planning: ['GoogleCalendar', 'CalendarAgenda', 'DailyStandup', 'GoogleDrive', 'HabitStreak', 'PomodoroTimer', 'KanbanBoard', 'Calculator'],
  dev: ['QuickActions', 'PromptLibrary', 'ModelStatus', 'TokenUsage', 'AiChatHistory', 'DevConsole', 'GithubFeed', 'CiStatus', 'DockerContainers', 'ProjectTracker'],
} satisfies Record<string, readonly WidgetComponentName[]>;

/** The build file (chunk) name of the widget module at `path`, or undefined for any other module. */
export function widgetModuleChunk(path: string): string | undefined {
  const component = /\/src\/widgets\/modules\/(\w+)\.tsx?$/.exec(path)?.[1];
  if (!component) return undefined;
  for (const [group, members] of Object.entries(WIDGET_MODULE_GROUPS)) {
    if ((members as readonly string[]).includes(component)) return `widgets-${group}`;
  }
  return undefined;
}
