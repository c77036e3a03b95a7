import { useEffect, useRef, useState } from 'react';
import { copyText, field, Header, isRecord, localDate, readEntries, SetAsideNote, shiftDate, smallButton, useStoredJson, useStripForm, useWriteOnLeave, WidgetBody, type WidgetProps } from '../kit';

export interface StandupEntry {
  date: string;
  yesterday: string;
  today: string;
  blockers: string;
  updatedAt: number;
}
type Standups = Record<string, StandupEntry>;
type Field = 'yesterday' | 'today' | 'blockers';

const WRITE_DELAY_MS = 400;

const isEntry = (v: unknown): v is StandupEntry =>
  isRecord(v) && typeof v.date === 'string' && typeof v.yesterday === 'string' && typeof v.today === 'string' && typeof v.blockers === 'string' && typeof v.updatedAt === 'number';
const readStandups = readEntries(isEntry);

export function dayLabel(date: string, today: string): string {
  if (date === today) return 'TODAY';
  const [y, m, d] = date.split('-').map(Number);
  return new Date(y, m - 1, d).toLocaleDateString('en-US', { weekday: 'short', month: 'short', day: 'numeric' });
}

/** The chat-ready text of a day's stand-up. */
export function standupCopy(date: string, today: string, entry: Pick<StandupEntry, Field> | undefined): string {
  const y = entry?.yesterday.trim() ? entry.yesterday : '_nothing logged_';
  const t = entry?.today.trim() ? entry.today : '_nothing logged_';
  const b = entry?.blockers.trim() ? entry.blockers : '_none_';
  return [`*Standup — ${dayLabel(date, today)}*`, '', `*Yesterday:* ${y}`, `*Today:* ${t}`, `*Blockers:* ${b}`].join('\n');
}

const FIELDS: { key: Field; label: string; colour: string; placeholder: string }[] = [
  { key: 'yesterday', label: 'Yesterday', colour: 'var(--vk-fg-3)', placeholder: 'What did you do yesterday?' },
  { key: 'today', label: 'Today', colour: 'var(--vk-accent)', placeholder: 'What are you doing today?' },
  { key: 'blockers', label: 'Blockers', colour: 'var(--vk-bad)', placeholder: 'Anything blocking you?' },
];

export default function DailyStandup({ id, size }: WidgetProps) {
  const today = localDate(Date.now());
  // The day being typed in while its write waits: kept over another mount's write.
  const pendingDay = useRef<string | null>(null);
  const current = useRef<Standups>({});
  const [days, setDays, flush, setAside] = useStoredJson<Standups>(`vesk-widget-${id}`, () => ({}), readStandups, {
    onReload: (fresh: Standups): Standups => {
      const day = pendingDay.current;
      return day && current.current[day] ? { ...fresh, [day]: current.current[day] } : fresh;
    },
  });
  current.current = days;
  const [date, setDate] = useState(today);
  const [picking, setPicking] = useState(false);
  const [copied, setCopied] = useState(false);
  const strip = useStripForm();
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const writeNow = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (pendingDay.current === null) return;
    pendingDay.current = null;
    flush();
  };
  const writeRef = useRef(writeNow);
  writeRef.current = writeNow;
  useEffect(() => () => writeRef.current(), []);
  useWriteOnLeave(() => writeRef.current());
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(t);
  }, [copied]);

  const entry = days[date];
  const change = (key: Field, text: string) => {
    setDays(
      (all) => {
        const before = all[date] ?? { date, yesterday: '', today: '', blockers: '', updatedAt: 0 };
        const next = { ...all, [date]: { ...before, [key]: text, updatedAt: Date.now() } };
        current.current = next;
        return next;
      },
      { write: false },
    );
    pendingDay.current = date;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => writeRef.current(), WRITE_DELAY_MS);
  };

  const rows = size === 'small' ? 2 : 3;
  const copy = () => {
    copyText(standupCopy(date, today, entry)).then(() => setCopied(true), () => {});
  };
  // The strip's 60 px tile: the day's plan on one line and its copy button; the other fields and
  // the day picker are the hub card's.
  if (strip) {
    const plan = FIELDS.find((f) => f.key === 'today')!;
    return (
      <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 6 }}>
        <textarea
          rows={1}
          aria-label={plan.label}
          placeholder={plan.placeholder}
          value={entry?.today ?? ''}
          onChange={(e) => change('today', e.target.value)}
          onBlur={writeNow}
          style={{ ...field, resize: 'none', flex: 1, minWidth: 0 }}
        />
        <button type="button" style={{ ...smallButton, minHeight: 24, flexShrink: 0 }} onClick={copy}>
          {copied ? 'copied' : 'copy'}
        </button>
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <Header title="Stand-up">
        <button type="button" style={smallButton} aria-expanded={picking} onClick={() => setPicking((p) => !p)}>
          {dayLabel(date, today)} ▾
        </button>
      </Header>
      <SetAsideNote count={setAside} />
      {picking && (
        <div role="listbox" aria-label="Day" style={{ display: 'flex', flexDirection: 'column', gap: 2, background: 'var(--vk-bg-2)', borderRadius: 6, padding: 4 }}>
          {Array.from({ length: 7 }, (_, i) => shiftDate(today, i)).map((d, i) => {
            const e = days[d];
            const filled = !!e && (e.yesterday !== '' || e.today !== '' || e.blockers !== '');
            return (
              <button
                key={d}
                type="button"
                role="option"
                aria-selected={d === date}
                onClick={() => { writeNow(); setDate(d); setPicking(false); }}
                style={{ ...smallButton, border: 'none', textAlign: 'left', display: 'flex', justifyContent: 'space-between' }}
              >
                <span>{i === 0 ? 'Today' : i === 1 ? 'Yesterday' : dayLabel(d, today)}</span>
                {filled && <span data-filled style={{ width: 6, height: 6, borderRadius: '50%', background: 'var(--vk-accent)', alignSelf: 'center' }} />}
              </button>
            );
          })}
        </div>
      )}
      {FIELDS.map((f) => (
        <label key={f.key} style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
          <span style={{ fontSize: 10, textTransform: 'uppercase', color: f.colour }}>{f.label}</span>
          <textarea
            rows={rows}
            placeholder={f.placeholder}
            value={entry?.[f.key] ?? ''}
            onChange={(e) => change(f.key, e.target.value)}
            onBlur={writeNow}
            style={{ ...field, resize: 'none' }}
          />
        </label>
      ))}
      <button
        type="button"
        style={smallButton}
        onClick={copy}
      >
        {copied ? 'copied' : 'copy for slack'}
      </button>
    </WidgetBody>
  );
}
