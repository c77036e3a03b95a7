// The device alias and name that registration remembers on this machine.

export const ALIAS_KEY = 'vesk_device_alias';
export const DEVICE_NAME_KEY = 'vesk_device_name';
export const REMEMBER_KEY = 'vesk_remember_alias';
export const DEFAULT_ALIAS = 'local';
export const DEFAULT_DEVICE_NAME = 'vesk-desktop';

export interface RememberedValues {
  alias: string | null;
  deviceName: string | null;
  remember: boolean;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readRemembered(): RememberedValues {
  const s = storage();
  const get = (key: string) => {
    try {
      return s?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };
  return { alias: get(ALIAS_KEY), deviceName: get(DEVICE_NAME_KEY), remember: get(REMEMBER_KEY) !== 'false' };
}

/** Remembers (or forgets) the values of a registration; storage that refuses changes nothing else. */
export function writeRemembered(remember: boolean, alias: string, deviceName: string): void {
  const s = storage();
  if (!s) return;
  try {
    if (remember) {
      s.setItem(ALIAS_KEY, alias);
      s.setItem(DEVICE_NAME_KEY, deviceName);
    } else {
      s.removeItem(ALIAS_KEY);
      s.removeItem(DEVICE_NAME_KEY);
    }
    s.setItem(REMEMBER_KEY, remember ? 'true' : 'false');
  } catch (error) {
    console.warn('[RegisterScreen] could not remember the device alias', error);
  }
}
