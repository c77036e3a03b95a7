// The five stores of the main module; agentRunStore is imported from its own module on first use.
export { chatStore, useChatStore } from './chatStore';
export { authStore, useAuthStore, PIN_MAX_ATTEMPTS, PIN_LOCKOUT_STEPS_MS } from './authStore';
export { relayStore, useRelayStore } from './relayStore';
export { widgetStore, useWidgetStore } from './widgetStore';
export { settingsStore, useSettingsStore } from './settingsStore';
export type { ChatRecord, MessageRecord, QueueItem } from './records';
