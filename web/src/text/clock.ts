// The one form of a time of day in chats (cards, search results and the thread alike): the
// 24-hour clock, two digits each, whatever the locale's own habit.

const pad = (n: number) => String(n).padStart(2, '0');

/** "09:05", "23:58": the local hour and minute. */
export function clockTime(at: number | Date): string {
  const d = typeof at === 'number' ? new Date(at) : at;
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}
