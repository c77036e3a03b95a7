// "Lock App", wherever it is asked for (the palette, the quick-actions tile): the screen and the
// back end lock together, so nothing stays on screen behind a locked back end and no unlocked
// back end waits behind the login screen.
import { backendApi } from '../bridge/backendApi';
import { authStore } from '../stores/authStore';

export function lockApp(): Promise<void> {
  // The login screen first and at once (the relay token goes with it); the login's PIN check
  // unlocks the back end again.
  authStore.getState().lock();
  return backendApi.lockApp().then(
    () => undefined,
    // The screen is locked either way; the back end's gate stays as it was.
    (reason: unknown) => console.warn('[lock] the back end did not lock:', reason),
  );
}
