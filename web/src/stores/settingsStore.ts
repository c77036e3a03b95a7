import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { persistOptions, pick } from './persistence';
import { bool, field, finite, isRecord, listOf, orNull, text, type FieldReaders } from './storedShape';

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

const flag = field(bool);

/** The shape of each stored field; a field that does not have it keeps its default. */
export const SETTINGS_READERS: FieldReaders<SettingsFields> = {
  theme: field(text),
  showReadReceipts: flag,
  showTypingIndicators: flag,
  showOnlineStatus: flag,
  notificationsEnabled: flag,
  soundEnabled: flag,
  autoLockMinutes: field((v) => { const n = finite(v); return n !== undefined && n > 0 ? n : undefined; }),
  // Its two parts fall back one by one.
  agentConfig: (v, current) =>
    isRecord(v)
      ? { enabledModels: listOf(text)(v.enabledModels) ?? current.enabledModels, maxConcurrent: finite(v.maxConcurrent) ?? current.maxConcurrent }
      : undefined,
  relayServerUrl: field(orNull(text)),
};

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
    persistOptions<SettingsState, SettingsFields>('vesk-settings', SETTINGS_READERS, (s) => pick(s, SETTINGS_FIELDS)),
  ),
);

export const settingsStore = useSettingsStore;
