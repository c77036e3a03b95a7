// The diagnostics snapshot: what the stores hold, in the order the JSON is written. It holds
// no relay token and no PIN digest.
import type { ScreenErrorRecord } from '../../frame/ScreenErrorBoundary';
import type { AuthFields } from '../../stores/authStore';
import type { ChatFields } from '../../stores/chatStore';
import type { RelayFields } from '../../stores/relayStore';
import type { SettingsFields } from '../../stores/settingsStore';
import type { WidgetFields } from '../../stores/widgetStore';

export const APP_VERSION = '0.1.0';
export const BUILD_TIME = '2026-04-08';
export const MAX_SHOWN_ERRORS = 10;

/** "—" for nothing; the text when it fits head + tail + 3; else head, "…", tail. */
export function shortenMiddle(text: string | null | undefined, head: number, tail: number): string {
  if (!text) return '—';
  if (text.length <= head + tail + 3) return text;
  return `${text.slice(0, head)}…${text.slice(-tail)}`;
}

/** The newest `MAX_SHOWN_ERRORS` captured screen errors, newest first. */
export function recentErrors(list: readonly ScreenErrorRecord[] | undefined): ScreenErrorRecord[] {
  return [...(list ?? [])].reverse().slice(0, MAX_SHOWN_ERRORS);
}

export interface SnapshotSources {
  relay: Pick<RelayFields, 'status' | 'serverUrl' | 'deviceId' | 'syncCursor' | 'health'>;
  auth: Pick<AuthFields, 'flowState' | 'userName' | 'walletAddress' | 'locked' | 'pinAttempts'>;
  chat: Pick<ChatFields, 'chats' | 'currentChatId' | 'messages' | 'typingByChatId'>;
  widgets: Pick<WidgetFields, 'installedWidgets' | 'enabledWidgets' | 'board'>;
  settings: Pick<SettingsFields, 'theme' | 'autoLockMinutes' | 'notificationsEnabled' | 'soundEnabled'>;
  errors: ScreenErrorRecord[];
  now: Date;
  platform: string | undefined;
  userAgent: string | undefined;
}

export function diagnosticsSnapshot(s: SnapshotSources) {
  const open = s.chat.currentChatId;
  return {
    timestamp: s.now.toISOString(),
    app: { version: APP_VERSION, buildTime: BUILD_TIME, platform: s.platform || 'unknown', userAgent: s.userAgent || 'unknown' },
    relay: {
      status: s.relay.status,
      serverUrl: s.relay.serverUrl,
      deviceId: s.relay.deviceId,
      syncCursor: s.relay.syncCursor,
      latencyMs: s.relay.health.latencyMs,
      lastPingAt: s.relay.health.lastPingAt,
      failureCount: s.relay.health.failureCount,
    },
    auth: {
      flowState: s.auth.flowState,
      userName: s.auth.userName,
      walletAddress: s.auth.walletAddress ? shortenMiddle(s.auth.walletAddress, 8, 6) : null,
      locked: s.auth.locked,
      pinAttempts: s.auth.pinAttempts,
    },
    chat: {
      chatCount: s.chat.chats.length,
      currentChatId: open,
      currentMessageCount: open ? (s.chat.messages[open]?.length ?? 0) : 0,
      typingPeers: open ? (s.chat.typingByChatId[open]?.length ?? 0) : 0,
    },
    widgets: {
      installed: s.widgets.installedWidgets.length,
      enabled: s.widgets.enabledWidgets.length,
      boardSlots: s.widgets.board.length,
    },
    settings: {
      theme: s.settings.theme,
      autoLockMinutes: s.settings.autoLockMinutes,
      notificationsEnabled: s.settings.notificationsEnabled,
      soundEnabled: s.settings.soundEnabled,
    },
    errors: s.errors.map((e) => ({ screen: e.screen, message: e.message, stack: e.stack, time: e.time })),
  };
}

/** Local time as "HH:MM:SS". */
export function clockText(at: number): string {
  const d = new Date(at);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}
