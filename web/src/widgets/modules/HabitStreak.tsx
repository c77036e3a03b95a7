import { useState } from 'react';
import { Empty, field, Header, isRecord, localDate, NUMERIC, plainButton, readItems, RoundButton, SetAsideNote, shiftDate, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export interface Habit {
  id: string;
  name: string;
  color: string;
  done: Record<string, true>;
}

export const HABIT_COLOURS = ['var(--vk-accent)', 'var(--vk-warn)', 'var(--vk-bad)', 'var(--vk-accent-2)', '#a371f7'];
const GRID_DAYS = 28;

const isHabit = (v: unknown): v is Habit =>
  isRecord(v) && typeof v.id === 'string' && typeof v.name === 'string' && typeof v.color === 'string' && isRecord(v.done);
const isHabits = readItems(isHabit);

/** The last 28 local dates, oldest first, ending today. */
export function habitDays(today: string): string[] {
  return Array.from({ length: GRID_DAYS }, (_, i) => shiftDate(today, GRID_DAYS - 1 - i));
}

/** Consecutive ticked dates back from today, within the grid; 0 when today is not ticked. */
export function streak(done: Record<string, unknown>, today: string): number {
  let n = 0;
  while (n < GRID_DAYS && done[shiftDate(today, n)] === true) n += 1;
  return n;
}

export default function HabitStreak({ id, size }: WidgetProps) {
  const [habits, setHabits, , setAside] = useStoredJson<Habit[]>(`vesk-widget-habits-${id}`, () => [], isHabits, { writeAtMount: true });
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState('');
  const today = localDate(Date.now());
  const days = habitDays(today);

  const add = () => {
    const n = name.trim();
    if (!n) return;
    setHabits((l) => [...l, { id: `habit-${Date.now()}`, name: n, color: HABIT_COLOURS[l.length % HABIT_COLOURS.length], done: {} }]);
    setName('');
    setAdding(false);
  };
  const toggle = (habitId: string, day: string) =>
    setHabits((l) =>
      l.map((h) => {
        if (h.id !== habitId) return h;
        const done = { ...h.done };
        if (done[day]) delete done[day];
        else done[day] = true;
        return { ...h, done };
      }),
    );

  const cell = size === 'small' ? 6 : 8;
  return (
    <WidgetBody size={size}>
      <Header title="Habits"><RoundButton label="+" ariaLabel="Add habit" title="Add habit" onClick={() => setAdding((a) => !a)} /></Header>
      <SetAsideNote count={setAside} />
      {adding && (
        <div style={{ display: 'flex', gap: 4 }}>
          <input autoFocus aria-label="habit name" placeholder="habit name" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && add()} style={field} />
          <button type="button" style={smallButton} onClick={add}>Add</button>
        </div>
      )}
      {habits.length === 0 ? (
        <Empty>no habits tracked</Empty>
      ) : (
        habits.map((h) => {
          const s = streak(h.done, today);
          return (
            <div key={h.id} data-habit={h.id} style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
              <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
                <span style={{ flex: 1, color: 'var(--vk-fg-1)' }}>{h.name}</span>
                <span data-streak style={{ ...NUMERIC, color: s > 0 ? h.color : 'var(--vk-fg-4)' }}>{s}d</span>
                <button type="button" title="Delete" style={plainButton} onClick={() => setHabits((l) => l.filter((x) => x.id !== h.id))}>×</button>
              </div>
              <div style={{ display: 'grid', gridTemplateColumns: `repeat(${GRID_DAYS}, ${cell}px)`, gap: 2 }}>
                {days.map((d) => (
                  <button
                    key={d}
                    type="button"
                    title={d}
                    aria-label={`${h.name} ${d}`}
                    aria-pressed={h.done[d] === true}
                    onClick={() => toggle(h.id, d)}
                    style={{ width: cell, height: cell, padding: 0, border: 'none', borderRadius: 2, cursor: 'pointer', background: h.done[d] ? h.color : 'var(--vk-bg-3)' }}
                  />
                ))}
              </div>
            </div>
          );
        })
      )}
    </WidgetBody>
  );
}
