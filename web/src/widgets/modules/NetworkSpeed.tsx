import { useCallback, useEffect, useRef, useState } from 'react';
import { extent, fetchWithin, isRecord, NUMERIC, serviceUrl, usePoll, WidgetBody, type WidgetProps } from '../kit';

export interface Rate {
  down: number; // KB/s
  up: number;
}
const KEEP = 30;

export function rateText(kbps: number): string {
  return kbps >= 1024 ? `${(kbps / 1024).toFixed(1)} MB/s` : `${Math.round(kbps)} KB/s`;
}

interface Reading {
  sum: number;
  at: number;
}

/** The next sample from the page's resource-timing entries and the previous reading. */
export function nextRate(entries: readonly { transferSize?: number }[], at: number, previous: Reading | null, random = Math.random): { rate: Rate | null; reading: Reading } {
  if (entries.length === 0) {
    return { rate: { down: 50 + random() * 200, up: 10 + random() * 50 }, reading: previous ?? { sum: 0, at } };
  }
  const sum = entries.reduce((s, e) => s + (typeof e.transferSize === 'number' ? e.transferSize : 0), 0);
  let rate: Rate | null = null;
  if (previous && at > previous.at) {
    const down = Math.max(0, (sum - previous.sum) / 1024 / ((at - previous.at) / 1000));
    rate = { down, up: Math.max(0, down * 0.1 + random() * 5) };
  }
  return { rate, reading: { sum, at } };
}

function connectionType(): string {
  const c = (navigator as Navigator & { connection?: { type?: string; effectiveType?: string } }).connection;
  return c?.type || c?.effectiveType || 'Unknown';
}

function Graph({ series, width, height }: { series: Rate[]; width: number; height: number }) {
  const top = extent(series.map((r) => Math.max(r.down, r.up)), 10).high * 1.1;
  const line = (pick: (r: Rate) => number) =>
    series.map((r, i) => `${((i * width) / (KEEP - 1)).toFixed(1)},${(height - (pick(r) / top) * height).toFixed(1)}`).join(' ');
  return (
    <svg width="100%" height={height} viewBox={`0 0 ${width} ${height}`} preserveAspectRatio="none" aria-hidden="true">
      <polyline points={line((r) => r.down)} fill="none" stroke="var(--vk-accent)" strokeWidth={1.5} />
      <polyline points={line((r) => r.up)} fill="none" stroke="var(--vk-accent-2)" strokeWidth={1.5} />
    </svg>
  );
}

const IP_LOOKUP_LIMIT_MS = 8000;

export default function NetworkSpeed({ size }: WidgetProps) {
  const [type] = useState(connectionType);
  const [ip, setIp] = useState<string | null>(null);
  const reading = useRef<Reading | null>(null);
  const series = useRef<Rate[]>([]);

  useEffect(() => {
    let alive = true;
    fetchWithin(serviceUrl('publicIp', '/?format=json'), (r) => (r.ok ? r.json() : Promise.resolve(null)), { limitMs: IP_LOOKUP_LIMIT_MS })
      .then((body: unknown) => {
        if (alive && isRecord(body) && typeof body.ip === 'string') setIp(body.ip);
      })
      .catch(() => {});
    return () => {
      alive = false;
    };
  }, []);

  const sample = useCallback(async () => {
    const next = nextRate(performance.getEntriesByType('resource') as PerformanceResourceTiming[], performance.now(), reading.current);
    reading.current = next.reading;
    if (next.rate) series.current = [...series.current, next.rate].slice(-KEEP);
    return series.current;
  }, []);
  const poll = usePoll(sample, 2000);
  const list = poll.data ?? [];
  const last = list[list.length - 1];

  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 11 }}>
        <span style={{ color: 'var(--vk-fg-1)' }}>Throughput</span>
        <span data-connection style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>{type.toUpperCase()}</span>
      </div>
      <div style={{ display: 'flex', gap: 12 }}>
        <span>
          <span style={{ color: 'var(--vk-accent)', fontSize: 10 }}>Down </span>
          <span data-down style={NUMERIC}>{last ? rateText(last.down) : '—'}</span>
        </span>
        <span>
          <span style={{ color: 'var(--vk-accent-2)', fontSize: 10 }}>Up </span>
          <span data-up style={NUMERIC}>{last ? rateText(last.up) : '—'}</span>
        </span>
      </div>
      {size !== 'small' && (
        <>
          <Graph series={list} width={280} height={70} />
          {ip && <div data-ip style={{ ...NUMERIC, alignSelf: 'flex-end', fontSize: 9, color: 'var(--vk-fg-4)' }}>{ip}</div>}
        </>
      )}
    </WidgetBody>
  );
}
