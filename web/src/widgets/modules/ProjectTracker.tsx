import { useState } from 'react';
import { Empty, field, Header, isRecord, NUMERIC, plainButton, readItems, RoundButton, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export type Priority = 'low' | 'med' | 'high';
export interface Task {
  id: string;
  title: string;
  done: boolean;
}
export interface Project {
  id: string;
  name: string;
  deadline: null;
  priority: Priority;
  tasks: Task[];
}

const PRIORITY_COLOURS: Record<Priority, string> = { low: 'var(--vk-fg-3)', med: 'var(--vk-warn)', high: 'var(--vk-bad)' };
const NEXT: Record<Priority, Priority> = { low: 'med', med: 'high', high: 'low' };

const isTask = (v: unknown): v is Task => isRecord(v) && typeof v.id === 'string' && typeof v.title === 'string' && typeof v.done === 'boolean';
const isProject = (v: unknown): v is Project =>
  isRecord(v) && typeof v.id === 'string' && typeof v.name === 'string' && (v.priority === 'low' || v.priority === 'med' || v.priority === 'high') && Array.isArray(v.tasks) && v.tasks.every(isTask);
const isProjects = readItems(isProject);

export function progress(tasks: Task[]): number {
  return tasks.length === 0 ? 0 : Math.round((tasks.filter((t) => t.done).length / tasks.length) * 100);
}

export default function ProjectTracker({ id, size }: WidgetProps) {
  const [projects, setProjects, , setAside] = useStoredJson<Project[]>(`vesk-widget-projects-${id}`, () => [], isProjects, { writeAtMount: true });
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState('');
  const [openId, setOpenId] = useState<string | null>(null);
  const [taskText, setTaskText] = useState<Record<string, string>>({});

  const update = (pid: string, f: (p: Project) => Project) => setProjects((l) => l.map((p) => (p.id === pid ? f(p) : p)));
  const add = () => {
    const n = name.trim();
    if (!n) return;
    setProjects((l) => [...l, { id: `proj-${Date.now()}`, name: n, deadline: null, priority: 'med', tasks: [] }]);
    setName('');
    setAdding(false);
  };

  return (
    <WidgetBody size={size}>
      <Header title="Projects"><RoundButton label="+" title="New project" onClick={() => setAdding((a) => !a)} /></Header>
      <SetAsideNote count={setAside} />
      {adding && (
        <div style={{ display: 'flex', gap: 4 }}>
          <input autoFocus aria-label="project name" placeholder="project name" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && add()} style={field} />
          <button type="button" style={smallButton} onClick={add}>Add</button>
        </div>
      )}
      {projects.length === 0 ? (
        <Empty>nothing yet</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {projects.map((p) => {
            const pct = progress(p.tasks);
            const done = p.tasks.filter((t) => t.done).length;
            const open = openId === p.id;
            return (
              <div key={p.id} data-project={p.id} style={{ background: 'var(--vk-bg-1)', borderRadius: 6, padding: '4px 6px' }}>
                <div role="button" tabIndex={0} aria-expanded={open} onClick={() => setOpenId(open ? null : p.id)} onKeyDown={(e) => e.key === 'Enter' && setOpenId(open ? null : p.id)} style={{ display: 'flex', alignItems: 'center', gap: 6, cursor: 'pointer' }}>
                  <button
                    type="button"
                    title={`Priority: ${p.priority}`}
                    aria-label={`Priority: ${p.priority}`}
                    onClick={(e) => { e.stopPropagation(); update(p.id, (x) => ({ ...x, priority: NEXT[x.priority] })); }}
                    style={{ width: 9, height: 9, borderRadius: '50%', border: 'none', padding: 0, cursor: 'pointer', background: PRIORITY_COLOURS[p.priority] }}
                  />
                  <span style={{ flex: 1, color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{p.name}</span>
                  <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>{done}/{p.tasks.length}</span>
                  <button type="button" title="Delete" style={plainButton} onClick={(e) => { e.stopPropagation(); setProjects((l) => l.filter((x) => x.id !== p.id)); }}>×</button>
                </div>
                <div role="progressbar" aria-valuenow={pct} aria-valuemin={0} aria-valuemax={100} style={{ height: 4, background: 'var(--vk-bg-3)', borderRadius: 2, marginTop: 4 }}>
                  <div style={{ width: `${pct}%`, height: '100%', background: 'var(--vk-accent)', borderRadius: 2 }} />
                </div>
                {open && (
                  <div style={{ display: 'flex', flexDirection: 'column', gap: 2, marginTop: 4 }}>
                    {p.tasks.map((t) => (
                      <button
                        key={t.id}
                        type="button"
                        aria-pressed={t.done}
                        onClick={() => update(p.id, (x) => ({ ...x, tasks: x.tasks.map((y) => (y.id === t.id ? { ...y, done: !y.done } : y)) }))}
                        style={{ ...plainButton, display: 'flex', gap: 6, textAlign: 'left', padding: '1px 0' }}
                      >
                        <span style={{ width: 12, height: 12, border: '1px solid var(--vk-line-2)', borderRadius: 3, fontSize: 9, lineHeight: '12px', textAlign: 'center', color: 'var(--vk-accent)' }}>{t.done ? '✓' : ''}</span>
                        <span style={{ textDecoration: t.done ? 'line-through' : 'none', color: t.done ? 'var(--vk-fg-4)' : 'var(--vk-fg-2)' }}>{t.title}</span>
                      </button>
                    ))}
                    <input
                      aria-label={`new task for ${p.name}`}
                      placeholder="new task…"
                      value={taskText[p.id] ?? ''}
                      onChange={(e) => setTaskText((m) => ({ ...m, [p.id]: e.target.value }))}
                      onKeyDown={(e) => {
                        if (e.key !== 'Enter') return;
                        const title = (taskText[p.id] ?? '').trim();
                        if (!title) return;
                        update(p.id, (x) => ({ ...x, tasks: [...x.tasks, { id: `task-${Date.now()}`, title, done: false }] }));
                        setTaskText((m) => ({ ...m, [p.id]: '' }));
                      }}
                      style={field}
                    />
                  </div>
                )}
              </div>
            );
          })}
        </div>
      )}
    </WidgetBody>
  );
}
