import { useEffect, useState } from 'react';
import { Header, NUMERIC, plainButton, selectField, useStripForm, WidgetBody, type WidgetProps } from '../kit';

export const DEFAULT_ZONES = ['UTC', 'America/New_York', 'Europe/London', 'Asia/Tokyo'];
export const ZONES = [
  'UTC',
  'America/New_York',
  'America/Chicago',
  'America/Denver',
  'America/Los_Angeles',
  'Europe/London',
  'Europe/Paris',
  'Europe/Berlin',
  'Europe/Moscow',
  'Asia/Tokyo',
  'Asia/Shanghai',
  'Asia/Kolkata',
  'Asia/Dubai',
  'Australia/Sydney',
  'Pacific/Auckland',
];

// Building a formatter costs far more than using one, and every clock formats each second: one
// formatter per zone, made on first use, gives a zone's wall clock, and the time and the date
// are written from it (the date's names by one formatter of the wall-clock day, for every zone).
const PARTS: Intl.DateTimeFormatOptions = { hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit' };
const formatters = new Map<string, Intl.DateTimeFormat>();
let dayNames: Intl.DateTimeFormat | null = null;

function formatter(zone: string): Intl.DateTimeFormat {
  let f = formatters.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-US', { timeZone: zone, ...PARTS });
    formatters.set(zone, f);
  }
  return f;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "14:05:09": a wall clock's time, in 24 hours. */
export const timeText = (p: ReturnType<typeof zoneParts>) => `${two(p.hour)}:${two(p.minute)}:${two(p.second)}`;

/** "Thu, Dec 17": a wall clock's day. */
export function dayText(p: ReturnType<typeof zoneParts>): string {
  dayNames ??= new Intl.DateTimeFormat('en-US', { timeZone: 'UTC', weekday: 'short', month: 'short', day: 'numeric' });
  return dayNames.format(Date.UTC(p.year, p.month - 1, p.day));
}

/** The wall clock of a zone at a moment. */
export function zoneParts(zone: string, at: Date) {
  const parts = formatter(zone).formatToParts(at);
  const n = (type: string) => Number(parts.find((p) => p.type === type)?.value ?? 0);
  return { year: n('year'), month: n('month'), day: n('day'), hour: n('hour') % 24, minute: n('minute'), second: n('second') };
}

/** "UTC" with the zone's offset rounded to whole hours: "UTC+6" for Asia/Kolkata. */
export function offsetText(zone: string, at: Date, p = zoneParts(zone, at)): string {
  const wall = Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second);
  const minutes = (wall - Math.floor(at.getTime() / 1000) * 1000) / 60_000;
  const hours = Math.round(minutes / 60) + 0;
  return `UTC${hours >= 0 ? '+' : ''}${hours}`;
}

export const zoneName = (zone: string) => (zone === 'UTC' ? 'UTC' : zone.split('/').pop()!.replace(/_/g, ' '));

function localZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return 'UTC';
  }
}

function Face({ hour, minute, r }: { hour: number; minute: number; r: number }) {
  const hand = (deg: number, len: number) => {
    const a = ((deg - 90) * Math.PI) / 180;
    return { x2: r + Math.cos(a) * len, y2: r + Math.sin(a) * len };
  };
  return (
    <svg width={r * 2} height={r * 2} viewBox={`0 0 ${r * 2} ${r * 2}`} aria-hidden="true">
      <circle cx={r} cy={r} r={r - 1} fill="var(--vk-bg-1)" stroke="var(--vk-line-2)" />
      <line x1={r} y1={r} {...hand(((hour % 12) + minute / 60) * 30, r * 0.5)} stroke="var(--vk-fg-1)" strokeWidth={2} strokeLinecap="round" />
      <line x1={r} y1={r} {...hand(minute * 6, r * 0.7)} stroke="var(--vk-accent)" strokeWidth={1.5} strokeLinecap="round" />
    </svg>
  );
}

export default function WorldClock({ size }: WidgetProps) {
  const [zones, setZones] = useState(DEFAULT_ZONES);
  const [now, setNow] = useState(() => new Date());
  const [picking, setPicking] = useState(false);
  const [local] = useState(localZone);

  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(t);
  }, []);

  const strip = useStripForm();
  const shown = size === 'small' ? zones.slice(0, 3) : zones;
  const free = ZONES.filter((z) => !zones.includes(z));
  if (strip) {
    // The strip's 60 px tile: three clocks, one line each; adding and removing are in the hub.
    return (
      <WidgetBody size={size}>
        {zones.slice(0, 3).map((zone) => {
          const p = zoneParts(zone, now);
          return (
            <div key={zone} data-zone={zone} style={{ display: 'flex', gap: 6, fontSize: 11, lineHeight: '15px', color: zone === local ? 'var(--vk-accent)' : 'var(--vk-fg-2)' }}>
              <span style={{ flex: 1, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{zoneName(zone)}</span>
              <span data-time style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }}>{timeText(p)}</span>
            </div>
          );
        })}
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <Header title="Clocks">
        <button type="button" title={picking ? 'Close' : 'Add timezone'} aria-label={picking ? 'Close' : 'Add timezone'} style={plainButton} onClick={() => setPicking((p) => !p)}>
          {picking ? '−' : '+'}
        </button>
      </Header>
      {picking && (
        <select
          aria-label="select timezone…"
          value=""
          onChange={(e) => {
            const z = e.target.value;
            if (!z) return;
            setZones((l) => [...l, z]);
            setPicking(false);
          }}
          className="vk-select"
          style={selectField}
        >
          <option value="">select timezone…</option>
          {free.map((z) => <option key={z} value={z}>{z}</option>)}
        </select>
      )}
      {shown.map((zone) => {
        const p = zoneParts(zone, now);
        const isLocal = zone === local;
        return (
          <div key={zone} data-zone={zone} style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '3px 4px', borderRadius: 6, background: isLocal ? 'var(--vk-accent-soft)' : 'transparent' }}>
            <Face hour={p.hour} minute={p.minute} r={size === 'small' ? 16 : 20} />
            <div style={{ flex: 1, minWidth: 0 }}>
              <div style={{ display: 'flex', gap: 6, alignItems: 'baseline' }}>
                <span style={{ color: 'var(--vk-fg-1)' }}>{zoneName(zone)}</span>
                {isLocal && <span style={{ fontSize: 9, color: 'var(--vk-accent)' }}>LOCAL</span>}
              </div>
              <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>
                <span data-offset>{offsetText(zone, now, p)}</span> · {dayText(p)}
              </div>
            </div>
            <span data-time style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }}>{timeText(p)}</span>
            <button type="button" title="Remove" aria-label={`Remove ${zoneName(zone)}`} style={plainButton} onClick={() => setZones((l) => l.filter((z) => z !== zone))}>✕</button>
          </div>
        );
      })}
    </WidgetBody>
  );
}
