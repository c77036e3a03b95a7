// The time forms of the chat list and the search results.

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
const pad = (n: number) => String(n).padStart(2, '0');

export const hourMinute = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;
// One formatter for the page: `toLocaleDateString` builds a new one per call, which costs a
// second per ten thousand cards.
let monthDayFormat: Intl.DateTimeFormat | null = null;
const monthDay = (d: Date) => {
  monthDayFormat ??= new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' });
  return monthDayFormat.format(d);
};

/** The list: today's hour and minute, else the short month and day. */
export function listTime(ms: number | null | undefined, now: Date = new Date()): string {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms <= 0) return '';
  const d = new Date(ms);
  return sameDay(d, now) ? hourMinute(d) : monthDay(d);
}

/** Search: as the list, with the hour and minute after the day for other days. */
export function searchTime(ms: number, now: Date = new Date()): string {
  const d = new Date(ms);
  return sameDay(d, now) ? hourMinute(d) : `${monthDay(d)} ${hourMinute(d)}`;
}
