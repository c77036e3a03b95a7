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

/** The number written by `length` digits of `v` from `at`, or -1 when one is not a digit. */
function digits(v: string, at: number, length: number): number {
  let n = 0;
  for (let i = at; i < at + length; i += 1) {
    const d = v.charCodeAt(i) - 48;
    if (d < 0 || d > 9) return -1;
    n = n * 10 + d;
  }
  return n;
}

/** "20250610" local midnight; "20250610T090000" local time; with "Z" UTC; else 0. */
export function parseIcalDate(text: string): number {
  const v = text.trim();
  const y = digits(v, 0, 4);
  const mo = digits(v, 4, 2);
  const d = digits(v, 6, 2);
  if (y < 0 || mo < 0 || d < 0) return 0;
  if (v.length === 8) return new Date(y, mo - 1, d).getTime();
  const utc = v.length === 16 && v[15] === 'Z';
  if ((v.length !== 15 && !utc) || v[8] !== 'T') return 0;
  const h = digits(v, 9, 2);
  const mi = digits(v, 11, 2);
  const s = digits(v, 13, 2);
  if (h < 0 || mi < 0 || s < 0) return 0;
  return utc ? Date.UTC(y, mo - 1, d, h, mi, s) : new Date(y, mo - 1, d, h, mi, s).getTime();
}

const unescape = (v: string) => (v.includes('\\') ? v.replace(/\\,/g, ',').replace(/\\n/g, ' ') : v);

/** Lines with folded continuations joined (a continuation at the very start is dropped). */
export function unfold(text: string): string[] {
  const lines: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const first = line.charCodeAt(0);
    if (first === 32 || first === 9) {
      if (lines.length > 0) lines[lines.length - 1] += line.slice(1);
    } else {
      lines.push(line);
    }
  }
  return lines;
}

/** True when the parameters before a property's ":" include exactly "VALUE=DATE". */
function valueIsDate(nameAndParams: string): boolean {
  for (const param of nameAndParams.split(';')) if (param === 'VALUE=DATE') return true;
  return false;
}

// Feeds run to megabytes: each line is looked at once, folded continuations are joined only to
// the few properties read here, and only those are cut out of their lines.
export function parseIcal(text: string): CalendarEvent[] {
  const events: CalendarEvent[] = [];
  let current: { id: string; title: string; start: number; end: number; location: string; allDay: boolean } | null = null;
  let unnamed = 0;
  let held: string | null = null; // a line of a property read here, waiting for its continuations

  const take = (line: string) => {
    if (current === null) return;
    const colon = line.indexOf(':');
    if (colon < 0) return;
    const semi = line.indexOf(';');
    const nameEnd = semi >= 0 && semi < colon ? semi : colon;
    switch (line.slice(0, nameEnd)) {
      case 'SUMMARY':
        current.title = unescape(line.slice(colon + 1));
        break;
      case 'LOCATION':
        current.location = unescape(line.slice(colon + 1));
        break;
      case 'UID':
        current.id = line.slice(colon + 1);
        break;
      case 'DTSTART':
        current.start = parseIcalDate(line.slice(colon + 1));
        current.allDay = nameEnd < colon && valueIsDate(line.slice(0, colon));
        break;
      case 'DTEND':
        current.end = parseIcalDate(line.slice(colon + 1));
        break;
      default:
        break;
    }
  };

  for (const line of text.split(/\r?\n/)) {
    const first = line.charCodeAt(0);
    if (first === 32 || first === 9) {
      if (held !== null) held += line.slice(1);
      continue;
    }
    if (held !== null) {
      take(held);
      held = null;
    }
    if (line === 'BEGIN:VEVENT') {
      current = { id: '', title: '', start: 0, end: 0, location: '', allDay: false };
      continue;
    }
    if (current === null) continue;
    if (line === 'END:VEVENT') {
      if (current.start !== 0 && current.title !== '') {
        if (current.id === '') current.id = `ev-${unnamed++}`;
        if (current.end === 0) current.end = current.start + HOUR;
        events.push(current);
      }
      current = null;
      continue;
    }
    // The properties read all start with S, L, U or D; the rest are passed over unsliced.
    if (first === 83 || first === 76 || first === 85 || first === 68) held = line;
  }
  if (held !== null) take(held);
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
