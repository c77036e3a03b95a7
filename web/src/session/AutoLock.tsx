// Locks the front end once the user has left the window alone for the chosen number of
// minutes: every input in the window (pointer, keys, wheel, touch) starts the count again. It
// is a unit of its own, mounted beside the relay session and sharing nothing with it, so that
// nothing the relay does (a refused socket, a failed login, a thrown error) can switch it off.
import { useEffect } from 'react';
import { authStore, useAuthStore, useSettingsStore } from '../stores';
import { AUTO_LOCK_NEVER } from '../stores/settingsStore';

/** What counts as the user being at the window. */
export const USER_INPUT_EVENTS = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'] as const;

export function AutoLock(): null {
  const flowState = useAuthStore((s) => s.flowState);
  const autoLockMinutes = useSettingsStore((s) => s.autoLockMinutes);

  useEffect(() => {
    if (flowState !== 'authenticated' || !(autoLockMinutes > 0 && autoLockMinutes < AUTO_LOCK_NEVER)) return;
    const idleMs = autoLockMinutes * 60_000;
    // An input only notes its time: the pointer moves many times a second, and one timer,
    // set again for what is left when it fires, is all the count needs.
    let lastInput = Date.now();
    let timer: ReturnType<typeof setTimeout>;
    const check = () => {
      const idle = Date.now() - lastInput;
      if (idle >= idleMs) authStore.getState().lock();
      // A clock set back gives a negative idle time: wait at most one whole period.
      else timer = setTimeout(check, Math.min(idleMs, idleMs - idle));
    };
    timer = setTimeout(check, idleMs);
    const noteInput = () => {
      lastInput = Date.now();
    };
    // Caught on the way down, so that no handler that stops an event hides it from the count.
    for (const type of USER_INPUT_EVENTS) window.addEventListener(type, noteInput, { capture: true, passive: true });
    return () => {
      clearTimeout(timer);
      for (const type of USER_INPUT_EVENTS) window.removeEventListener(type, noteInput, { capture: true });
    };
  }, [flowState, autoLockMinutes]);

  return null;
}
