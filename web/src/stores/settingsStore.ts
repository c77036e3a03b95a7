import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { persistOptions, pick } from './persistence';

export interface AgentPreferences {
  enabledModels: string[];
  maxConcurrent: number;
}

export interface SettingsFields {
  theme: string;
  showReadReceipts: boolean;
  showTypingIndicators: boolean;
  showOnlineStatus: boolean;
  notificationsEnabled: boolean;
  soundEnabled: boolean;
  autoLockMinutes: number;
  agentConfig: AgentPreferences;
  relayServerUrl: string | null;
}

export interface SettingsActions {
  setTheme(id: string): void;
  toggleReadReceipts(): void;
  toggleTypingIndicators(): void;
  toggleOnlineStatus(): void;
  toggleNotifications(): void;
  toggleSound(): void;
  setAutoLockMinutes(minutes: number): void;
  setAgentConfig(partial: Partial<AgentPreferences>): void;
  enableModel(modelId: string): void;
  disableModel(modelId: string): void;
  setRelayServerUrl(url: string | null): void;
  resetToDefaults(): void;
}

export type SettingsState = SettingsFields & SettingsActions;

/** The security screen's "Never": no automatic lock. */
export const AUTO_LOCK_NEVER = 999;

export const initialSettingsFields = (): SettingsFields => ({
  theme: 'emerald',
  showReadReceipts: true,
  showTypingIndicators: true,
  showOnlineStatus: true,
  notificationsEnabled: true,
  soundEnabled: true,
  autoLockMinutes: 15,
  agentConfig: { enabledModels: ['llama'], maxConcurrent: 2 },
  relayServerUrl: null,
});

const SETTINGS_FIELDS = [
  'theme',
  'showReadReceipts',
  'showTypingIndicators',
  'showOnlineStatus',
  'notificationsEnabled',
  'soundEnabled',
  'autoLockMinutes',
  'agentConfig',
  'relayServerUrl',
] as const;

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set) => ({
      ...initialSettingsFields(),
      setTheme: (theme) => set({ theme }),
      toggleReadReceipts: () => set((s) => ({ showReadReceipts: !s.showReadReceipts })),
      toggleTypingIndicators: () => set((s) => ({ showTypingIndicators: !s.showTypingIndicators })),
      toggleOnlineStatus: () => set((s) => ({ showOnlineStatus: !s.showOnlineStatus })),
      toggleNotifications: () => set((s) => ({ notificationsEnabled: !s.notificationsEnabled })),
      toggleSound: () => set((s) => ({ soundEnabled: !s.soundEnabled })),
      setAutoLockMinutes: (minutes) => set({ autoLockMinutes: minutes }),
      setAgentConfig: (partial) => set((s) => ({ agentConfig: { ...s.agentConfig, ...partial } })),
      enableModel: (modelId) =>
        set((s) =>
          s.agentConfig.enabledModels.includes(modelId)
            ? {}
            : { agentConfig: { ...s.agentConfig, enabledModels: [...s.agentConfig.enabledModels, modelId] } },
        ),
      disableModel: (modelId) =>
        set((s) => ({
          agentConfig: { ...s.agentConfig, enabledModels: s.agentConfig.enabledModels.filter((m) => m !== modelId) },
        })),
      setRelayServerUrl: (url) => set({ relayServerUrl: url }),
      resetToDefaults: () => set(initialSettingsFields()),
    }),
    persistOptions<SettingsState, SettingsFields>('vesk-settings', SETTINGS_FIELDS, (s) => pick(s, SETTINGS_FIELDS)),
  ),
);

export const settingsStore = useSettingsStore;
