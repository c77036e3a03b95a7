import { useEffect, useRef, useState } from 'react';
import { Empty, field, Header, isRecord, plainButton, readItems, RoundButton, SetAsideNote, useStoredJson, useWriteOnLeave, WidgetBody, type WidgetProps } from '../kit';

export interface Note {
  id: string;
  text: string;
  updatedAt: number;
}

export const MAX_NOTES = 50;
const EDIT_DELAY_MS = 500;

const isNote = (v: unknown): v is Note =>
  isRecord(v) && typeof v.id === 'string' && typeof v.text === 'string' && typeof v.updatedAt === 'number';
const isNotes = readItems(isNote);

export function noteTitle(text: string): string {
  return text.split('\n')[0].trim() || 'Untitled';
}

export function noteTime(t: number, now = Date.now()): string {
  const d = new Date(t);
  if (d.toDateString() === new Date(now).toDateString()) {
    return d.toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit', hour12: true });
  }
  return d.toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

export default function QuickNotes({ id, size }: WidgetProps) {
  const [notes, setNotes, , setAside] = useStoredJson<Note[]>(`vesk-quicknotes-${id}`, () => [], isNotes, { writeAtMount: true });
  const [openId, setOpenId] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [query, setQuery] = useState('');
  // One pending edit at a time; it is applied to whatever the list holds when it fires, so an
  // edit made meanwhile by another mount of this key is kept.
  const pending = useRef<{ noteId: string; text: string; timer: ReturnType<typeof setTimeout> } | null>(null);

  const applyPending = () => {
    const p = pending.current;
    if (!p) return;
    clearTimeout(p.timer);
    pending.current = null;
    setNotes((list) => list.map((n) => (n.id === p.noteId ? { ...n, text: p.text, updatedAt: Date.now() } : n)));
  };
  const applyRef = useRef(applyPending);
  applyRef.current = applyPending;
  useEffect(() => () => applyRef.current(), []);
  useWriteOnLeave(() => applyRef.current());

  const open = notes.find((n) => n.id === openId);

  if (openId !== null && open) {
    return (
      <WidgetBody size={size}>
        <Header title={<button type="button" style={plainButton} onClick={() => { applyPending(); setOpenId(null); }}>← Back</button>}>
          <span style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>{noteTime(open.updatedAt)}</span>
        </Header>
        <textarea
          aria-label="Note"
          autoFocus
          placeholder="Start typing..."
          value={draft}
          onChange={(e) => {
            const text = e.target.value;
            setDraft(text);
            if (pending.current) clearTimeout(pending.current.timer);
            pending.current = { noteId: openId, text, timer: setTimeout(() => applyRef.current(), EDIT_DELAY_MS) };
          }}
          style={{ ...field, flex: 1, minHeight: 80, resize: 'none' }}
        />
      </WidgetBody>
    );
  }

  const q = query.toLowerCase();
  const searching = notes.length >= 5;
  const shown = searching && q ? notes.filter((n) => n.text.toLowerCase().includes(q)) : notes;
  return (
    <WidgetBody size={size}>
      <Header title={`Notes · ${notes.length}`}>
        <RoundButton
          label="+"
          title="New note"
          onClick={() => {
            if (notes.length >= MAX_NOTES) return;
            const now = Date.now();
            const note: Note = { id: `note-${now}`, text: '', updatedAt: now };
            setNotes((list) => [note, ...list]);
            setDraft('');
            setOpenId(note.id);
          }}
        />
      </Header>
      <SetAsideNote count={setAside} />
      {searching && <input aria-label="Search notes" placeholder="search" value={query} onChange={(e) => setQuery(e.target.value)} style={field} />}
      {notes.length === 0 ? (
        <Empty>no notes yet</Empty>
      ) : shown.length === 0 ? (
        <Empty>no matches</Empty>
      ) : (
        <div className="cyber-scroll" style={{ display: 'flex', flexDirection: 'column', gap: 4, overflowY: 'auto' }}>
          {shown.map((n) => {
            const second = n.text.split('\n')[1]?.trim();
            return (
              <div
                key={n.id}
                role="button"
                tabIndex={0}
                data-note={n.id}
                onClick={() => { setDraft(n.text); setOpenId(n.id); }}
                onKeyDown={(e) => { if (e.key === 'Enter') { setDraft(n.text); setOpenId(n.id); } }}
                style={{ display: 'flex', gap: 6, alignItems: 'flex-start', padding: '4px 6px', borderRadius: 6, background: 'var(--vk-bg-1)', cursor: 'pointer' }}
              >
                <div style={{ flex: 1, minWidth: 0 }}>
                  <div style={{ display: 'flex', justifyContent: 'space-between', gap: 6 }}>
                    <span style={{ color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{noteTitle(n.text)}</span>
                    <span style={{ fontSize: 10, color: 'var(--vk-fg-4)', flexShrink: 0 }}>{noteTime(n.updatedAt)}</span>
                  </div>
                  {second ? <div style={{ fontSize: 11, color: 'var(--vk-fg-3)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{second}</div> : null}
                </div>
                <button
                  type="button"
                  title="Delete"
                  style={plainButton}
                  onClick={(e) => { e.stopPropagation(); setNotes((list) => list.filter((x) => x.id !== n.id)); }}
                >
                  ×
                </button>
              </div>
            );
          })}
        </div>
      )}
    </WidgetBody>
  );
}
