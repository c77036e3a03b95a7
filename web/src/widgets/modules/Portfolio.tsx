// Holdings of the user's wallet: fixed sample holdings, the same for every address, set again
// every five minutes.
import { useEffect, useState } from 'react';
import { bodyPadding, moneyText, NUMERIC, SampleMark, shortAddress, storedWalletAddress, type WidgetProps } from '../kit';
import { NoWallet } from '../logic/NoWallet';

export const PORTFOLIO_REFRESH_MS = 300_000;

export interface Holding {
  symbol: string;
  name: string;
  amount: number;
  value: number;
  change24h: number;
  color: string;
}

export const SAMPLE_HOLDINGS: readonly Holding[] = [
  { symbol: 'ETH', name: 'Ethereum', amount: 2.5, value: 8_000, change24h: 1.5, color: 'var(--vk-accent)' },
  { symbol: 'BTC', name: 'Bitcoin', amount: 0.15, value: 12_675, change24h: -0.8, color: 'var(--vk-accent-2)' },
  { symbol: 'SOL', name: 'Solana', amount: 45, value: 6_525, change24h: 3.2, color: 'var(--vk-good)' },
  { symbol: 'HYPE', name: 'Hyperliquid', amount: 500, value: 12_500, change24h: 5.1, color: 'var(--vk-warn)' },
  { symbol: 'USDC', name: 'USD Coin', amount: 2_000, value: 2_000, change24h: 0, color: 'var(--vk-bad)' },
];

/** Σ value × change / Σ value. */
export function weightedChange(holdings: readonly Holding[]): number {
  const total = holdings.reduce((s, h) => s + h.value, 0);
  return total === 0 ? 0 : holdings.reduce((s, h) => s + h.value * h.change24h, 0) / total;
}

/** The ring slices, from twelve o'clock clockwise, as SVG paths. */
export function doughnutPaths(values: readonly number[], size: number): string[] {
  const total = values.reduce((s, v) => s + v, 0);
  const r = (size / 2) * 0.85;
  const hole = (size / 2) * 0.45;
  const c = size / 2;
  const at = (radius: number, turn: number) => [c + radius * Math.sin(turn * 2 * Math.PI), c - radius * Math.cos(turn * 2 * Math.PI)];
  let start = 0;
  return values.map((v) => {
    const share = total === 0 ? 0 : v / total;
    const end = start + Math.min(share, 0.9999);
    const large = end - start > 0.5 ? 1 : 0;
    const [x1, y1] = at(r, start);
    const [x2, y2] = at(r, end);
    const [x3, y3] = at(hole, end);
    const [x4, y4] = at(hole, start);
    start += share;
    return `M${x1} ${y1}A${r} ${r} 0 ${large} 1 ${x2} ${y2}L${x3} ${y3}A${hole} ${hole} 0 ${large} 0 ${x4} ${y4}Z`;
  });
}

export default function Portfolio({ size }: WidgetProps) {
  const [wallet] = useState(storedWalletAddress);
  const [holdings, setHoldings] = useState<readonly Holding[]>(SAMPLE_HOLDINGS);
  useEffect(() => {
    if (!wallet) return;
    const timer = setInterval(() => setHoldings([...SAMPLE_HOLDINGS]), PORTFOLIO_REFRESH_MS);
    return () => clearInterval(timer);
  }, [wallet]);
  if (!wallet) return <NoWallet />;

  const total = holdings.reduce((s, h) => s + h.value, 0);
  const change = weightedChange(holdings);
  const chart = size === 'medium' ? 72 : 84;
  const paths = doughnutPaths(
    holdings.map((h) => h.value),
    chart,
  );
  return (
    <div data-widget="portfolio" style={{ padding: bodyPadding(size), display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        <svg width={chart} height={chart} viewBox={`0 0 ${chart} ${chart}`} role="img" aria-label="Holdings by value">
          {paths.map((d, i) => (
            <path key={holdings[i].symbol} d={d} fill={holdings[i].color} />
          ))}
        </svg>
        <div style={{ minWidth: 0 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 10, color: 'var(--vk-fg-3)', textTransform: 'uppercase', letterSpacing: '0.06em' }}>
            Total Value
            <SampleMark title="Fixed sample holdings, the same for every wallet: not read from the chain" />
          </div>
          <div style={{ ...NUMERIC, fontSize: 20, fontWeight: 700, color: 'var(--vk-fg-1)' }} data-testid="portfolio-total">
            {moneyText(total)}
          </div>
          <div style={{ ...NUMERIC, fontSize: 12, color: change >= 0 ? 'var(--vk-accent)' : 'var(--vk-bad)' }} data-testid="portfolio-change">
            {change >= 0 ? '+' : ''}
            {change.toFixed(2)}%
          </div>
          <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>{shortAddress(wallet)}</div>
        </div>
      </div>
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {holdings.map((h) => (
          <li key={h.symbol} style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12 }}>
            <span aria-hidden="true" style={{ width: 8, height: 8, borderRadius: '50%', background: h.color, flexShrink: 0 }} />
            <span style={{ fontWeight: 600, color: 'var(--vk-fg-1)', width: 44 }}>{h.symbol}</span>
            <span style={{ ...NUMERIC, flex: 1, color: 'var(--vk-fg-3)' }}>{h.amount}</span>
            <span style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }}>{moneyText(h.value)}</span>
            <span style={{ ...NUMERIC, width: 48, textAlign: 'right', color: h.change24h >= 0 ? 'var(--vk-accent)' : 'var(--vk-bad)' }}>
              {h.change24h >= 0 ? '+' : ''}
              {h.change24h.toFixed(1)}%
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}
