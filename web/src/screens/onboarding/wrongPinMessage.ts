// The line a wrong PIN earns, on the login screen and in the PIN change alike.
import { PIN_MAX_ATTEMPTS } from '../../stores';

/** After a wrong entry that followed `attemptsBefore` others: what is left, or the wait ahead. */
export function wrongPinMessage(attemptsBefore: number): string {
  const remaining = PIN_MAX_ATTEMPTS - (attemptsBefore + 1);
  if (remaining > 0) return `Wrong PIN. ${remaining} attempt${remaining === 1 ? '' : 's'} remaining.`;
  return 'Too many attempts. Please wait.';
}
