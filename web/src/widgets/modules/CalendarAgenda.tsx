import { useEffect, useMemo, useState } from 'react';
import { Empty, field, Header, isRecord, localDate, NUMERIC, plainButton, readItems, RoundButton, selectField, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export const CATEGORIES = ['work', 'personal', 'health', 'focus', 'social'] as const;
export type Category = (typeof CATEGORIES)[number];

export interface AgendaEvent {
  id: string;
  title: string;
  start: number;
  durationMin: number;
  location?: string;
  category: Category;
}

const COLOURS: Record<Category, string> = {
  work: 'var(--vk-accent-2)',
  personal: 'var(--vk-accent)',
  health: 'var(--vk-bad)',
  focus: 'var(--vk-accent-2)',
  social: 'var(--vk-warn)',
};

const isEvent = (v: unknown): v is AgendaEvent =>
  isRecord(v) &&
  typeof v.id === 'string' &&
  typeof v.title === 'string' &&
  typeof v.start === 'number' &&
  typeof v.durationMin === 'number' &&
  (v.location === undefined || typeof v.location === 'string') &&
  CATEGORIES.includes(v.category as Category);
const isEvents = readItems(isEvent);

/** The stored duration of what was typed: 30 for empty or 0, at least 5. */
export function eventDuration(typed: string): number {
  const n = Number(typed.trim());
  const minutes = typed.trim() === '' || !Number.isFinite(n) || n === 0 ? 30 : n;
  return Math.max(5, minutes);
}

export type AgendaGroup = 'Today' | 'Tomorrow' | 'This Week' | 'Later';
const GROUPS: AgendaGroup[] = ['Today', 'Tomorrow', 'This Week', 'Later'];
const DAY = 86_400_000;

/** Upcoming events (ending later than an hour ago) by start, in their groups. */
export function agendaGroups(events: AgendaEvent[], now: number): [AgendaGroup, AgendaEvent[]][] {
  const listed = events.filter((e) => e.start + e.durationMin * 60_000 > now - 3_600_000).sort((a, b) => a.start - b.start);
  const today = localDate(now);
  const tomorrow = localDate(now + DAY);
  const n = new Date(now);
  const midnight = new Date(n.getFullYear(), n.getMonth(), n.getDate()).getTime();
  const groupOf = (e: AgendaEvent): AgendaGroup => {
    const day = localDate(e.start);
    if (day === today) return 'Today';
    if (day === tomorrow) return 'Tomorrow';
    if (e.start < midnight + 7 * DAY) return 'This Week';
    return 'Later';
  };
  return GROUPS.map((g) => [g, listed.filter((e) => groupOf(e) === g)] as [AgendaGroup, AgendaEvent[]]).filter(([, l]) => l.length > 0);
}

function formNow() {
  const d = new Date();
  const p = (x: number) => String(x).padStart(2, '0');
  return { date: localDate(d), time: `${p(d.getHours())}:${p(d.getMinutes())}` };
}

export default function CalendarAgenda({ id, size }: WidgetProps) {
  const [events, setEvents, , setAside] = useStoredJson<AgendaEvent[]>(`vesk-widget-${id}`, () => [], isEvents, { writeAtMount: true });
  const [now, setNow] = useState(() => Date.now());
  const [formOpen, setFormOpen] = useState(false);
  const [title, setTitle] = useState('');
  const [when, setWhen] = useState(formNow);
  const [duration, setDuration] = useState('60');
  const [category, setCategory] = useState<Category>('work');
  const [location, setLocation] = useState('');

  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(t);
  }, []);
  // The list follows the events and the mount; the minute tick only moves the "now" tint.
  const groups = useMemo(() => agendaGroups(events, Date.now()), [events]);

  const save = () => {
    const t = title.trim();
    const start = new Date(`${when.date}T${when.time}`).getTime();
    if (!t || !/^\d{4}-\d{2}-\d{2}$/.test(when.date) || !/^\d{2}:\d{2}$/.test(when.time) || !Number.isFinite(start)) return;
    const event: AgendaEvent = { id: `e-${Date.now()}`, title: t, start, durationMin: eventDuration(duration), category };
    if (location.trim()) event.location = location.trim();
    setEvents((l) => [...l, event]);
    setTitle('');
    setLocation('');
    setDuration('60');
    setWhen(formNow());
    setFormOpen(false);
  };

  if (formOpen) {
    return (
      <WidgetBody size={size}>
        <Header title="New Event" />
        <input aria-label="Title" placeholder="Title" value={title} onChange={(e) => setTitle(e.target.value)} style={field} autoFocus />
        <div style={{ display: 'flex', gap: 4 }}>
          <input aria-label="Date" type="date" value={when.date} onChange={(e) => setWhen((w) => ({ ...w, date: e.target.value }))} style={field} />
          <input aria-label="Time" type="time" value={when.time} onChange={(e) => setWhen((w) => ({ ...w, time: e.target.value }))} style={field} />
        </div>
        <div style={{ display: 'flex', gap: 4 }}>
          <input aria-label="Duration" type="number" min={5} placeholder="Min" value={duration} onChange={(e) => setDuration(e.target.value)} style={field} />
          <select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value as Category)} className="vk-select" style={selectField}>
            {CATEGORIES.map((c) => <option key={c} value={c}>{c}</option>)}
          </select>
        </div>
        <input aria-label="Location" placeholder="Location (optional)" value={location} onChange={(e) => setLocation(e.target.value)} style={field} />
        <div style={{ display: 'flex', gap: 4, justifyContent: 'flex-end' }}>
          <button type="button" style={smallButton} onClick={() => setFormOpen(false)}>Cancel</button>
          <button type="button" style={{ ...smallButton, color: 'var(--vk-accent)' }} onClick={save}>Save</button>
        </div>
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size}>
      <Header title="Agenda"><RoundButton label="+" title="New event" onClick={() => { setWhen(formNow()); setFormOpen(true); }} /></Header>
      <SetAsideNote count={setAside} />
      {groups.length === 0 ? (
        <Empty>no upcoming events</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {groups.map(([g, list]) => (
            <div key={g}>
              <div style={{ fontSize: 10, textTransform: 'uppercase', color: 'var(--vk-fg-4)', margin: '2px 0' }}>{g}</div>
              {list.map((e) => {
                const live = e.start <= now && now < e.start + e.durationMin * 60_000;
                return (
                  <div
                    key={e.id}
                    data-event={e.id}
                    data-live={live || undefined}
                    style={{ display: 'flex', gap: 6, alignItems: 'center', borderLeft: `3px solid ${COLOURS[e.category]}`, padding: '3px 6px', marginBottom: 3, borderRadius: 4, background: live ? 'var(--vk-accent-soft)' : 'var(--vk-bg-1)' }}
                  >
                    <span style={{ ...NUMERIC, color: live ? 'var(--vk-accent)' : 'var(--vk-fg-3)', fontSize: 11 }}>
                      {new Date(e.start).toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' })}
                    </span>
                    <div style={{ flex: 1, minWidth: 0 }}>
                      <div style={{ color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{e.title}</div>
                      {size !== 'small' && (
                        <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>
                          {e.durationMin}m{e.location ? ` · ${e.location}` : ''}
                        </div>
                      )}
                    </div>
                    <button type="button" title="Delete" style={plainButton} onClick={() => setEvents((l) => l.filter((x) => x.id !== e.id))}>×</button>
                  </div>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
