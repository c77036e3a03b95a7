/** How long ago a check ran: "Never", "Now", seconds below a minute, then rounded minutes. */
export function checkAge(at: number | null, now = Date.now()): string {
  if (at === null) return 'Never';
  const s = (now - at) / 1000;
  if (s < 5) return 'Now';
  if (s < 60) return `${Math.floor(s)}s ago`;
  return `${Math.round(s / 60)}m ago`;
}
