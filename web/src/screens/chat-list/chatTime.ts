// The time forms of the chat list and the search results.
import { clockTime } from '../../text/clock';

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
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
  return sameDay(d, now) ? clockTime(d) : monthDay(d);
}

/** Search: as the list, with the hour and minute after the day for other days. */
export function searchTime(ms: number, now: Date = new Date()): string {
  const d = new Date(ms);
  return sameDay(d, now) ? clockTime(d) : `${monthDay(d)} ${clockTime(d)}`;
}
