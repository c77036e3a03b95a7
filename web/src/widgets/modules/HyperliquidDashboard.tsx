// Perpetual-futures markets of one exchange: four rows, the HYPE tiles, an 18-hour chart asked
// for once per mount, and a status badge that stays LIVE once it has been.
import { useEffect, useRef, useState } from 'react';
import { asRecord, bodyPadding, extent, fetchServiceJson, lastOf, NUMERIC, serviceUrl, Shimmer, toNumber, usePoll, useStripForm, type WidgetProps } from '../kit';

export const HL_REFRESH_MS = 20_000;
export const HL_COINS = ['HYPE', 'BTC', 'ETH', 'SOL'] as const;
/** The chart asks for 18 hourly candles; a longer reply is cut to its latest ones. */
export const HL_CHART_CANDLES = 48;

export interface ExchangeRow {
  symbol: string;
  mark: string;
  change: string;
  oi: string;
  up: boolean;
}

export interface ExchangeSummary {
  mark: number;
  dayVolume: number;
  funding: number;
  prevDayPx: number;
}

export function markText(v: number): string {
  if (!Number.isFinite(v)) return '—';
  if (v >= 1_000) return `$${Math.round(v).toLocaleString('en-US')}`;
  if (v >= 1) return `$${v.toFixed(2)}`;
  return `$${Number(v.toFixed(4))}`;
}

export function largeText(v: number): string {
  if (!Number.isFinite(v)) return '—';
  if (v >= 1e9) return `$${(v / 1e9).toFixed(2)}B`;
  if (v >= 1e6) return `$${(v / 1e6).toFixed(0)}M`;
  if (v >= 1e3) return `$${(v / 1e3).toFixed(0)}K`;
  return `$${Math.round(v)}`;
}

/** Rows for the coins the exchange lists, in the widget's order, and the HYPE summary. */
export function readMarkets(reply: unknown): { rows: ExchangeRow[]; hype: ExchangeSummary | null } {
  if (!Array.isArray(reply) || reply.length < 2) throw new Error('unexpected answer');
  const universe = asRecord(reply[0]).universe;
  const contexts = reply[1];
  if (!Array.isArray(universe) || !Array.isArray(contexts)) throw new Error('unexpected answer');
  const byName = new Map<string, Record<string, unknown>>();
  universe.forEach((asset, i) => {
    const name = asRecord(asset).name;
    if (typeof name === 'string') byName.set(name, asRecord(contexts[i]));
  });
  const rows: ExchangeRow[] = [];
  let hype: ExchangeSummary | null = null;
  for (const coin of HL_COINS) {
    const ctx = byName.get(coin);
    if (!ctx) continue;
    const mark = toNumber(ctx.markPx);
    const prev = toNumber(ctx.prevDayPx);
    const known = Number.isFinite(prev) && prev !== 0;
    const pct = known ? ((mark - prev) / prev) * 100 : 0;
    const up = !known || pct >= 0;
    rows.push({
      symbol: `${coin}-PERP`,
      mark: markText(mark),
      change: known ? `${pct >= 0 ? '+' : ''}${pct.toFixed(1)}%` : '—',
      oi: largeText(toNumber(ctx.openInterest) * mark),
      up,
    });
    if (coin === 'HYPE') hype = { mark, dayVolume: toNumber(ctx.dayNtlVlm), funding: toNumber(ctx.funding), prevDayPx: prev };
  }
  return { rows, hype };
}

/** The closes of the latest candles of a reply, oldest first. */
export function readCloses(reply: unknown): number[] {
  if (!Array.isArray(reply)) return [];
  return lastOf(reply, HL_CHART_CANDLES)
    .map((c) => toNumber(asRecord(c).c))
    .filter(Number.isFinite);
}

/** The area and line of the closes in a 180 by 72 box, or null below two points. */
export function chartPaths(closes: readonly number[]): { line: string; area: string } | null {
  if (closes.length < 2) return null;
  const { low: lo, high } = extent(closes);
  const range = high - lo || 1;
  const pts = closes.map((c, i) => [(i / (closes.length - 1)) * 180, 58 - ((c - lo) / range) * 50]);
  const line = pts.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${x.toFixed(1)} ${y.toFixed(1)}`).join('');
  return { line, area: `${line}L180 64L0 64Z` };
}

type Badge = 'SYNC' | 'LIVE' | 'OFFLINE';
const BADGE_COLOUR: Record<Badge, string> = { SYNC: 'var(--vk-warn)', LIVE: 'var(--vk-accent)', OFFLINE: 'var(--vk-fg-4)' };

const post = (body: unknown, signal?: AbortSignal) =>
  fetchServiceJson('perpExchange', '/info', {
    limitMs: HL_REFRESH_MS,
    signal,
    init: { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) },
  });

const readExchange = async () => readMarkets(await post({ type: 'metaAndAssetCtxs' }));

export default function HyperliquidDashboard({ size }: WidgetProps) {
  // The last markets read stay shown, and LIVE, across later failures.
  const poll = usePoll(readExchange, HL_REFRESH_MS);
  const data = poll.data ?? null;
  const badge: Badge = data ? 'LIVE' : poll.error ? 'OFFLINE' : 'SYNC';
  const [closes, setCloses] = useState<number[]>([]);
  const host = new URL(serviceUrl('perpExchange', '/')).host;

  // The chart's candles are asked for once, after the first markets answer.
  const live = data !== null;
  const chartAsked = useRef(false);
  const unmounted = useRef(new AbortController());
  useEffect(() => {
    const own = unmounted.current;
    return () => own.abort();
  }, []);
  useEffect(() => {
    if (!live || chartAsked.current) return;
    chartAsked.current = true;
    const signal = unmounted.current.signal;
    const now = Date.now();
    post({ type: 'candleSnapshot', req: { coin: 'HYPE', interval: '1h', startTime: now - 64_800_000, endTime: now } }, signal).then(
      (candles) => {
        if (!signal.aborted && Array.isArray(candles)) setCloses(readCloses(candles));
      },
      () => undefined,
    );
  }, [live]);

  const strip = useStripForm();
  const pad = bodyPadding(size);
  const rows = (data?.rows ?? []).slice(0, size === 'small' ? 2 : 4);
  const hype = data?.hype ?? null;
  const hypeUp = data?.rows.find((r) => r.symbol === 'HYPE-PERP')?.up ?? true;
  const chart = chartPaths(closes);
  const tiles: [string, string, string][] = [
    ['HYPE', hype ? markText(hype.mark) : '…', hypeUp ? 'var(--vk-accent)' : 'var(--vk-warn)'],
    ['24H VOL', hype ? largeText(hype.dayVolume) : '…', 'var(--vk-fg-1)'],
    ...(size === 'small' || strip ? [] : [['FUNDING', hype ? (Number.isFinite(hype.funding) ? `${(hype.funding * 100).toFixed(4)}%` : '—') : '…', 'var(--vk-warn)'] as [string, string, string]]),
  ];
  const tile = ([label, value, colour]: [string, string, string]) => (
    <div key={label} data-testid={`hl-tile-${label}`} style={{ minWidth: 0, padding: strip ? '3px 4px' : '4px 6px', border: '1px solid var(--vk-line)', borderRadius: 8 }}>
      <div style={{ fontSize: 9, color: 'var(--vk-fg-3)' }}>{label}</div>
      <div style={{ ...NUMERIC, fontSize: strip ? 11 : 12, fontWeight: 600, color: colour, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{value}</div>
    </div>
  );
  const badgeMark = (
    <span data-testid="hl-badge" style={{ ...NUMERIC, fontSize: 9, fontWeight: 700, color: BADGE_COLOUR[badge] }}>
      {badge}
    </span>
  );
  // The strip's 60 px tile: the HYPE tiles between the exchange's mark and its status, one row.
  if (strip) {
    return (
      <div data-widget="hyperliquid-dashboard" style={{ padding: 6, display: 'grid', gridTemplateColumns: 'auto 1fr 1fr auto', alignItems: 'center', gap: 6 }}>
        <span style={{ padding: '1px 5px', borderRadius: 5, background: 'var(--vk-accent-soft)', color: 'var(--vk-accent)', fontSize: 10, fontWeight: 700 }}>HL</span>
        {tiles.map(tile)}
        {badgeMark}
      </div>
    );
  }
  return (
    <div data-widget="hyperliquid-dashboard" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <span style={{ padding: '1px 5px', borderRadius: 5, background: 'var(--vk-accent-soft)', color: 'var(--vk-accent)', fontSize: 10, fontWeight: 700 }}>HL</span>
        <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
          <span style={{ fontSize: 12, fontWeight: 600 }}>Hyperliquid</span>
          <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>live perps · {host}</span>
        </span>
        {badgeMark}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: `repeat(${size === 'small' ? 2 : 3}, 1fr)`, gap: 6 }}>
        {tiles.map(tile)}
      </div>
      {size !== 'small' && (
        <div style={{ height: 72 }}>
          {chart ? (
            <svg width={180} height={72} viewBox="0 0 180 72" aria-label="HYPE, last 18 hours" role="img">
              <path d={chart.area} fill="var(--vk-accent-soft)" />
              <path d={chart.line} fill="none" stroke="var(--vk-accent)" strokeWidth={1.5} />
            </svg>
          ) : (
            <span style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>loading chart…</span>
          )}
        </div>
      )}
      {!data && badge === 'SYNC' ? (
        <Shimmer height={40} />
      ) : (
        <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 3 }}>
          {rows.map((r) => (
            <li key={r.symbol} data-testid="hl-row" style={{ display: 'flex', gap: 8, fontSize: 11 }}>
              <span style={{ fontWeight: 600, width: 74 }}>{r.symbol}</span>
              <span style={{ ...NUMERIC, flex: 1 }}>{r.mark}</span>
              <span style={{ ...NUMERIC, width: 52, textAlign: 'right', color: r.up ? 'var(--vk-accent)' : 'var(--vk-bad)' }}>{r.change}</span>
              <span style={{ ...NUMERIC, color: 'var(--vk-fg-3)' }}>{r.oi} OI</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
