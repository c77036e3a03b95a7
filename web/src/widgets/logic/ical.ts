// A small iCalendar reader: unfolding, events, the two escapes, and three date forms. Recurrence
// rules are not expanded and time-zone parameters are not applied.

export interface CalendarEvent {
  id: string;
  title: string;
  start: number;
  end: number;
  location: string;
  allDay: boolean;
}

const HOUR = 3_600_000;
const DAY = 86_400_000;

/** "20250610" local midnight; "20250610T090000" local time; with "Z" UTC; else 0. */
export function parseIcalDate(text: string): number {
  const v = text.trim();
  let m = /^(\d{4})(\d{2})(\d{2})$/.exec(v);
  if (m) return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime();
  m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/.exec(v);
  if (!m) return 0;
  const [y, mo, d, h, mi, s] = m.slice(1, 7).map(Number);
  return m[7] === 'Z' ? Date.UTC(y, mo - 1, d, h, mi, s) : new Date(y, mo - 1, d, h, mi, s).getTime();
}

const unescape = (v: string) => v.replace(/\\,/g, ',').replace(/\\n/g, ' ');

/** Lines with folded continuations joined (a continuation at the very start is dropped). */
export function unfold(text: string): string[] {
  const lines: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    if (line.startsWith(' ') || line.startsWith('\t')) {
      if (lines.length > 0) lines[lines.length - 1] += line.slice(1);
    } else {
      lines.push(line);
    }
  }
  return lines;
}

export function parseIcal(text: string): CalendarEvent[] {
  const events: CalendarEvent[] = [];
  let current: { id: string; title: string; start: number; end: number; location: string; allDay: boolean } | null = null;
  let unnamed = 0;
  for (const line of unfold(text)) {
    if (line === 'BEGIN:VEVENT') {
      current = { id: '', title: '', start: 0, end: 0, location: '', allDay: false };
      continue;
    }
    if (line === 'END:VEVENT') {
      if (current && current.start !== 0 && current.title !== '') {
        if (current.id === '') current.id = `ev-${unnamed++}`;
        if (current.end === 0) current.end = current.start + HOUR;
        events.push(current);
      }
      current = null;
      continue;
    }
    if (!current) continue;
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const namePart = line.slice(0, colon);
    const value = line.slice(colon + 1);
    const [property, ...params] = namePart.split(';');
    switch (property) {
      case 'SUMMARY':
        current.title = unescape(value);
        break;
      case 'LOCATION':
        current.location = unescape(value);
        break;
      case 'UID':
        current.id = value;
        break;
      case 'DTSTART':
        current.start = parseIcalDate(value);
        current.allDay = params.includes('VALUE=DATE');
        break;
      case 'DTEND':
        current.end = parseIcalDate(value);
        break;
      default:
        break;
    }
  }
  return events;
}

/** Events from an hour ago to 30 days ahead, earliest first. */
export function upcoming(events: readonly CalendarEvent[], now: number): CalendarEvent[] {
  return events.filter((e) => e.start >= now - HOUR && e.start < now + 30 * DAY).sort((a, b) => a.start - b.start);
}

export type EventGroup = 'Today' | 'Tomorrow' | 'This Week' | 'Later';

export function groupOf(start: number, now: number): EventGroup {
  const d = new Date(now);
  const midnight = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  if (start < midnight + DAY) return 'Today';
  if (start < midnight + 2 * DAY) return 'Tomorrow';
  if (start < midnight + 7 * DAY) return 'This Week';
  return 'Later';
}
