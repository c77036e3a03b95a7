// A fear-and-greed index: the latest value with its band, a gauge and the 7-day trend; the last
// good list is cached.
import { useState } from 'react';
import { asRecord, bodyPadding, extent, fetchServiceJson, lastOf, NUMERIC, readJson, Shimmer, usePoll, writeJson, type WidgetProps } from '../kit';

export const SENTIMENT_REFRESH_MS = 900_000;
/** The trend shows one week of daily values; anything more in a reply is ignored. */
export const SENTIMENT_POINTS = 7;

export interface SentimentPoint {
  value: number;
  classification: string;
  ts: number;
}

const isPoint = (v: unknown): v is SentimentPoint => {
  const p = asRecord(v);
  return typeof p.value === 'number' && typeof p.classification === 'string' && typeof p.ts === 'number';
};
const isPointList = (v: unknown): v is SentimentPoint[] => Array.isArray(v) && v.every(isPoint);

export function band(value: number): { label: string; colour: string } {
  if (value <= 25) return { label: 'Extreme Fear', colour: 'var(--vk-bad)' };
  if (value <= 45) return { label: 'Fear', colour: 'var(--vk-warn)' };
  if (value <= 55) return { label: 'Neutral', colour: 'var(--vk-warn)' };
  if (value <= 75) return { label: 'Greed', colour: '#a5d66f' };
  return { label: 'Extreme Greed', colour: 'var(--vk-accent)' };
}

/** The seven latest values, oldest first; an empty list fails. */
export function readIndex(reply: unknown): SentimentPoint[] {
  const data = asRecord(reply).data;
  const points: SentimentPoint[] = [];
  for (const entry of Array.isArray(data) ? data : []) {
    if (points.length === SENTIMENT_POINTS) break; // newest first: the rest is older
    const e = asRecord(entry);
    const text = typeof e.value === 'string' || typeof e.value === 'number' ? String(e.value).trim() : '';
    if (!/^-?\d+$/.test(text)) continue;
    points.push({
      value: Number.parseInt(text, 10),
      classification: typeof e.value_classification === 'string' ? e.value_classification : '',
      ts: Number(e.timestamp) * 1000,
    });
  }
  if (points.length === 0) throw new Error('no index values');
  return points.reverse();
}

/** The needle's end on the half circle of radius 52 about (70, 72): 0 left, 50 up, 100 right. */
export function needleEnd(value: number): { x: number; y: number } {
  const clamped = Math.max(0, Math.min(100, value));
  const angle = Math.PI * (1 - clamped / 100);
  return { x: 70 + 52 * Math.cos(angle), y: 72 - 52 * Math.sin(angle) };
}

export function trendPoints(values: readonly number[]): { x: number; y: number }[] {
  const { low, high } = extent(values, 0, 100);
  return values.map((v, i) => ({ x: (i / (values.length - 1)) * 140, y: 28 - ((v - low) / (high - low)) * 24 }));
}

export default function MarketSentiment({ id, size }: WidgetProps) {
  const cacheKey = `vesk-widget-${id}`;
  // A cache written before the reply was cut may hold more than a week.
  const readCache = () => lastOf(readJson<SentimentPoint[]>(cacheKey, [], isPointList), SENTIMENT_POINTS);
  const [cached, setCached] = useState<SentimentPoint[]>(readCache);
  const poll = usePoll(async () => {
    try {
      const points = readIndex(await fetchServiceJson('fearGreed', '/fng/?limit=7'));
      writeJson(cacheKey, points);
      setCached(points);
      return points;
    } catch (e) {
      setCached(readCache());
      throw e;
    }
  }, SENTIMENT_REFRESH_MS);
  const points = poll.error ? cached : (poll.data ?? cached);
  const pad = bodyPadding(size);

  if (points.length === 0) {
    if (poll.loading) {
      return (
        <div style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
          <Shimmer height={40} />
          <Shimmer height={60} />
          <Shimmer height={24} />
        </div>
      );
    }
    return (
      <div style={{ padding: pad, fontSize: 11, color: 'var(--vk-fg-3)' }}>
        <div>no signal</div>
        {poll.error && <div style={{ ...NUMERIC, fontSize: 10 }}>{poll.error}</div>}
      </div>
    );
  }
  const latest = points[points.length - 1];
  const b = band(latest.value);
  const end = needleEnd(latest.value);
  return (
    <div data-widget="market-sentiment" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
        <span style={{ ...NUMERIC, fontSize: 28, fontWeight: 700, color: b.colour }} data-testid="sentiment-value">
          {latest.value}
        </span>
        <span style={{ fontSize: 13, fontWeight: 600, color: b.colour }} data-testid="sentiment-band">
          {b.label}
        </span>
        {poll.error && (
          <span style={{ marginLeft: 'auto', fontSize: 9, color: 'var(--vk-fg-4)' }}>
            <span aria-hidden="true">● </span>cached
          </span>
        )}
      </div>
      <svg width={140} height={86} viewBox="0 0 140 86" role="img" aria-label={`${latest.value}, ${b.label}`}>
        <path d="M18 72 A52 52 0 0 1 122 72" fill="none" stroke="var(--vk-line-2)" strokeWidth={8} />
        <path d="M18 72 A52 52 0 0 1 70 20" fill="none" stroke="var(--vk-bad)" strokeOpacity={0.3} strokeWidth={8} />
        <path d="M70 20 A52 52 0 0 1 122 72" fill="none" stroke="var(--vk-accent)" strokeOpacity={0.3} strokeWidth={8} />
        <line data-testid="sentiment-needle" x1={70} y1={72} x2={end.x} y2={end.y} stroke={b.colour} strokeWidth={2.5} strokeLinecap="round" />
        <text x={18} y={84} fontSize={8} fill="var(--vk-fg-3)" textAnchor="middle">FEAR</text>
        <text x={122} y={84} fontSize={8} fill="var(--vk-fg-3)" textAnchor="middle">GREED</text>
      </svg>
      {size !== 'small' && points.length >= 2 && (
        <div>
          <div style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>7-day trend</div>
          <svg width={140} height={30} viewBox="0 0 140 30" aria-hidden="true">
            <polyline points={trendPoints(points.map((p) => p.value)).map((p) => `${p.x},${p.y}`).join(' ')} fill="none" stroke="var(--vk-fg-3)" strokeWidth={1} />
            {trendPoints(points.map((p) => p.value)).map((p, i) => (
              <circle key={i} cx={p.x} cy={p.y} r={2} fill={band(points[i].value).colour} />
            ))}
          </svg>
        </div>
      )}
    </div>
  );
}
