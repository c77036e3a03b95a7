// Large transfers: twelve random transfers drawn every minute and whenever the threshold
// changes; nothing is fetched.
import { useEffect, useState } from 'react';
import { bodyPadding, NUMERIC, selectField, Shimmer, useStripForm, type WidgetProps } from '../kit';
import { JUST_NOW, timeAgo } from '../../text/timeAgo';

export const WHALE_REFRESH_MS = 60_000;
export const THRESHOLDS = [
  { label: '$1M+', value: 1_000_000 },
  { label: '$5M+', value: 5_000_000 },
  { label: '$10M+', value: 10_000_000 },
  { label: '$50M+', value: 50_000_000 },
] as const;

const TOKENS = ['BTC', 'ETH', 'USDT', 'USDC', 'SOL', 'XRP'] as const;
const UNIT_PRICE: Record<string, number> = { BTC: 84_500, ETH: 3_200, SOL: 145 };
const PLACES = ['Binance', 'Coinbase', 'Kraken', 'Unknown', 'Whale Wallet', 'OKX', 'Bitfinex', 'Treasury'] as const;
const SHOWN = { small: 4, medium: 8, large: 12 } as const;

export interface WhaleTransfer {
  id: string;
  token: string;
  amount: number;
  valueUsd: number;
  from: string;
  to: string;
  timestamp: number;
}

const pick = <T,>(list: readonly T[], random: () => number) => list[Math.min(list.length - 1, Math.floor(random() * list.length))];

/** Twelve draws; those under the threshold dropped, the rest newest first. */
export function drawTransfers(threshold: number, now: number, random: () => number = Math.random): WhaleTransfer[] {
  const drawn: WhaleTransfer[] = [];
  for (let i = 0; i < 12; i += 1) {
    const valueUsd = threshold * (1 + 200 * random()) * (0.5 + random());
    const token = pick(TOKENS, random);
    drawn.push({
      id: `${now}-${i}`,
      token,
      amount: Math.round(valueUsd / (UNIT_PRICE[token] ?? 1)),
      valueUsd,
      from: pick(PLACES, random),
      to: pick(PLACES, random),
      timestamp: now - Math.floor(random() * 6 * 3_600_000),
    });
  }
  return drawn.filter((t) => t.valueUsd >= threshold).sort((a, b) => b.timestamp - a.timestamp);
}

export function whaleValueText(v: number): string {
  if (v >= 1e9) return `$${(v / 1e9).toFixed(1)}B`;
  if (v >= 1e6) return `$${(v / 1e6).toFixed(1)}M`;
  return `$${(v / 1e3).toFixed(0)}K`;
}

export const whaleColour = (v: number) => (v >= 1e8 ? 'var(--vk-accent-2)' : v >= 1e7 ? 'var(--vk-bad)' : 'var(--vk-warn)');

export function whaleAge(ts: number, now: number): string {
  return timeAgo(ts, now, { fresh: JUST_NOW });
}

export default function WhaleAlerts({ size }: WidgetProps) {
  const [threshold, setThreshold] = useState<number>(THRESHOLDS[0].value);
  const [transfers, setTransfers] = useState<WhaleTransfer[] | null>(null);
  useEffect(() => {
    const draw = () => setTransfers(drawTransfers(threshold, Date.now()));
    draw();
    const timer = setInterval(draw, WHALE_REFRESH_MS);
    return () => clearInterval(timer);
  }, [threshold]);

  // The strip's 60 px tile: the threshold and the newest transfer's first line.
  const strip = useStripForm();
  const now = Date.now();
  const shown = (transfers ?? []).slice(0, strip ? 1 : (SHOWN[size as keyof typeof SHOWN] ?? 8));
  return (
    <div data-widget="whale-alerts" style={{ padding: strip ? 6 : bodyPadding(size), display: 'flex', flexDirection: 'column', gap: strip ? 4 : 6 }}>
      <label style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 10, color: 'var(--vk-fg-3)' }}>
        Threshold
        <select
          value={threshold}
          onChange={(e) => setThreshold(Number(e.target.value))}
          className="vk-select"
          style={{ ...selectField, width: 'auto', minHeight: 24 }}
        >
          {THRESHOLDS.map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      {transfers === null ? (
        (strip ? [0] : [0, 1, 2, 3]).map((i) => <Shimmer key={i} height={strip ? 14 : 24} />)
      ) : shown.length === 0 ? (
        <p style={{ margin: 0, fontSize: 11, color: 'var(--vk-fg-3)' }}>no whales above threshold</p>
      ) : (
        <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {shown.map((t) => (
            <li key={t.id} data-testid="whale-row" style={{ display: 'flex', flexDirection: 'column', gap: 1, fontSize: 11 }}>
              <span style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
                <span aria-hidden="true" style={{ width: 6, height: 6, borderRadius: '50%', flexShrink: 0, background: whaleColour(t.valueUsd) }} />
                <span style={{ fontWeight: 600, width: 38 }}>{t.token}</span>
                <span style={{ ...NUMERIC, flex: 1 }}>{whaleValueText(t.valueUsd)}</span>
                <span style={{ ...NUMERIC, color: 'var(--vk-fg-4)', fontSize: 10 }}>{whaleAge(t.timestamp, now)}</span>
              </span>
              {!strip && (
                <span style={{ display: 'flex', gap: 6, paddingLeft: 12, color: 'var(--vk-fg-3)', fontSize: 10 }}>
                  <span style={{ flex: 1, minWidth: 0, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>
                    {t.from} → {t.to}
                  </span>
                  <span style={NUMERIC}>
                    {t.amount.toLocaleString('en-US')} {t.token}
                  </span>
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
