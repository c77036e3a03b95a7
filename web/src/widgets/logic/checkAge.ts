import { timeAgo } from '../../text/timeAgo';

/** How long ago a check ran: "Never", "Now", seconds below a minute, then rounded minutes. */
export function checkAge(at: number | null, now = Date.now()): string {
  if (at === null) return 'Never';
  return timeAgo(at, now, { fresh: { underMs: 5_000, text: 'Now' }, largest: 'm', round: true });
}
