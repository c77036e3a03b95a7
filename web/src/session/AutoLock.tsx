// Locks the front end once the chosen number of minutes has passed in the main layout. It is a
// unit of its own, mounted beside the relay session and sharing nothing with it, so that
// nothing the relay does (a refused socket, a failed login, a thrown error) can switch it off.
import { useEffect } from 'react';
import { authStore, useAuthStore, useSettingsStore } from '../stores';
import { AUTO_LOCK_NEVER } from '../stores/settingsStore';

export function AutoLock(): null {
  const flowState = useAuthStore((s) => s.flowState);
  const autoLockMinutes = useSettingsStore((s) => s.autoLockMinutes);

  // One timer from entering the main layout; user activity does not restart it.
  useEffect(() => {
    if (flowState !== 'authenticated' || !(autoLockMinutes > 0 && autoLockMinutes < AUTO_LOCK_NEVER)) return;
    const timer = setTimeout(() => authStore.getState().lock(), autoLockMinutes * 60_000);
    return () => clearTimeout(timer);
  }, [flowState, autoLockMinutes]);

  return null;
}
