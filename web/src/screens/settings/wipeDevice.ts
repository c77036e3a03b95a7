// "Wipe Device": the back end's data and wallet key first, then everything this page keeps.
// A back-end step that fails stops the wipe before anything of the page is cleared, so the
// user is never signed out of a device that still holds its data.
import { backendApi } from '../../bridge';
import { errorText } from '../../text/errorText';
import { authStore, settingsStore, widgetStore } from '../../stores';
import { initialWidgetFields } from '../../stores/widgetStore';
import { ALIAS_KEY, DEVICE_NAME_KEY, REMEMBER_KEY } from '../register/rememberedValues';

export const VOICE_MEMO_DATABASE = 'vesk-voice-memos';
const REGISTRATION_KEYS = [ALIAS_KEY, DEVICE_NAME_KEY, REMEMBER_KEY];

export type WipeOutcome = { ok: true } | { ok: false; error: string };

function clearPageStorage(): void {
  try {
    const storage = window.localStorage;
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i += 1) {
      const key = storage.key(i);
      if (key !== null && (key.startsWith('vesk-') || REGISTRATION_KEYS.includes(key))) keys.push(key);
    }
    for (const key of keys) storage.removeItem(key);
  } catch (error) {
    console.warn('[wipe] local storage could not be cleared', error);
  }
  try {
    window.indexedDB?.deleteDatabase(VOICE_MEMO_DATABASE);
  } catch (error) {
    console.warn('[wipe] the voice memos could not be deleted', error);
  }
}

export async function wipeDevice(): Promise<WipeOutcome> {
  try {
    await backendApi.wipeLocalData();
    await backendApi.deleteWalletKey();
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
  settingsStore.getState().resetToDefaults();
  widgetStore.setState(initialWidgetFields());
  try {
    const { useAgentRunStore } = await import('../../stores/agentRunStore');
    useAgentRunStore.getState().clearRuns();
  } catch (error) {
    // Its stored copy goes with the other keys below; the sign-out must not wait on a module.
    console.warn('[wipe] the agent-run history could not be loaded to clear it', error);
  }
  authStore.getState().logout();
  // Last, so that no store writes its cleared state back under a key after it was removed.
  clearPageStorage();
  return { ok: true };
}
