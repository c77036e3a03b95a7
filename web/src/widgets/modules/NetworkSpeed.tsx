// Throughput: in the desktop window the system's interface counters; in a browser only the page's
// own downloads, marked as such, and no upload figure.
import { useCallback, useEffect, useRef, useState } from 'react';
import { backendApi } from '../../bridge/backendApi';
import { isDesktopRuntime } from '../../bridge/callBackend';
import type { NetworkStats } from '../../bridge/records';
import { extent, fetchWithin, isRecord, NUMERIC, SampleMark, serviceUrl, usePoll, WidgetBody, type WidgetProps } from '../kit';

export interface Rate {
  down: number; // KB/s
  /** Null where uploads cannot be measured (a page sees only its own downloads). */
  up: number | null;
}
const KEEP = 30;

export function rateText(kbps: number): string {
  return kbps >= 1024 ? `${(kbps / 1024).toFixed(1)} MB/s` : `${Math.round(kbps)} KB/s`;
}

/** Bytes received and sent so far; `transmitted` null when it cannot be read. */
export interface Counters {
  received: number;
  transmitted: number | null;
}

interface Reading {
  counters: Counters;
  at: number;
}

const perSecond = (now: number, before: number, seconds: number) => Math.max(0, (now - before) / 1024 / seconds);

/** The rate since the previous reading (none for the first), and the reading to keep. */
export function nextRate(counters: Counters, at: number, previous: Reading | null): { rate: Rate | null; reading: Reading } {
  let rate: Rate | null = null;
  if (previous && at > previous.at) {
    const seconds = (at - previous.at) / 1000;
    const sent = counters.transmitted;
    const sentBefore = previous.counters.transmitted;
    rate = {
      down: perSecond(counters.received, previous.counters.received, seconds),
      up: sent !== null && sentBefore !== null ? perSecond(sent, sentBefore, seconds) : null,
    };
  }
  return { rate, reading: { counters, at } };
}

/** The page's own downloads so far, from its resource-timing entries. */
export function pageCounters(entries: readonly { transferSize?: number }[]): Counters {
  return { received: entries.reduce((s, e) => s + (typeof e.transferSize === 'number' ? e.transferSize : 0), 0), transmitted: null };
}

/** The machine's bytes through its interfaces but the loopback one. */
export function systemCounters(stats: NetworkStats): Counters {
  const outside = (Array.isArray(stats.interfaces) ? stats.interfaces : []).filter((i) => i.name !== 'lo' && Number.isFinite(i.received) && Number.isFinite(i.transmitted));
  return { received: outside.reduce((s, i) => s + i.received, 0), transmitted: outside.reduce((s, i) => s + i.transmitted, 0) };
}

function connectionType(): string {
  const c = (navigator as Navigator & { connection?: { type?: string; effectiveType?: string } }).connection;
  return c?.type || c?.effectiveType || 'Unknown';
}

function Graph({ series, width, height }: { series: Rate[]; width: number; height: number }) {
  const top = extent(series.map((r) => Math.max(r.down, r.up ?? 0)), 10).high * 1.1;
  const line = (pick: (r: Rate) => number) =>
    series.map((r, i) => `${((i * width) / (KEEP - 1)).toFixed(1)},${(height - (pick(r) / top) * height).toFixed(1)}`).join(' ');
  return (
    <svg width="100%" height={height} viewBox={`0 0 ${width} ${height}`} preserveAspectRatio="none" aria-hidden="true">
      <polyline points={line((r) => r.down)} fill="none" stroke="var(--vk-accent)" strokeWidth={1.5} />
      {series.every((r) => r.up !== null) && <polyline points={line((r) => r.up ?? 0)} fill="none" stroke="var(--vk-accent-2)" strokeWidth={1.5} />}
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

  const [desktop] = useState(isDesktopRuntime);
  const sample = useCallback(async () => {
    const counters = desktop ? systemCounters(await backendApi.systemNetworkStats()) : pageCounters(performance.getEntriesByType('resource') as PerformanceResourceTiming[]);
    const next = nextRate(counters, performance.now(), reading.current);
    reading.current = next.reading;
    if (next.rate) series.current = [...series.current, next.rate].slice(-KEEP);
    return series.current;
  }, [desktop]);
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
        <span title={desktop ? undefined : 'Not measured: a page cannot see what is sent'}>
          <span style={{ color: 'var(--vk-accent-2)', fontSize: 10 }}>Up </span>
          <span data-up style={NUMERIC}>{last && last.up !== null ? rateText(last.up) : '—'}</span>
        </span>
        {!desktop && <SampleMark kind="estimate" title="This page's own downloads, not the whole machine's traffic" />}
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
