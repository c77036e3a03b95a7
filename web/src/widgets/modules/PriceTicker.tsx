// Prices of four coins from the crypto price service, each with a line from its price of a day
// ago to now, drawn from the price and its 24-hour change alone (no history is fetched, so none
// is drawn).
import { asRecord, bodyPadding, extent, fetchServiceJson, NUMERIC, openLink, Shimmer, toNumber, usePoll, type WidgetProps } from '../kit';
import { PRICE_SITE } from '../logic/sites';

export const PRICE_REFRESH_MS = 60_000;

export const COINS = [
  { id: 'bitcoin', name: 'Bitcoin', symbol: 'BTC' },
  { id: 'ethereum', name: 'Ethereum', symbol: 'ETH' },
  { id: 'solana', name: 'Solana', symbol: 'SOL' },
  { id: 'hyperliquid', name: 'Hyperliquid', symbol: 'HYPE' },
] as const;

export interface PriceRow {
  id: string;
  name: string;
  symbol: string;
  price: number;
  change24h: number;
  sparkline: number[];
}

/** Seven points from the price p and its change k: p × (1 − k/100 × (7 − j)/7), nothing made up. */
export function changeLine(price: number, change: number): number[] {
  return Array.from({ length: 7 }, (_, j) => price * (1 - (change / 100) * ((7 - j) / 7)));
}

export function readPrices(reply: unknown): PriceRow[] {
  const body = asRecord(reply);
  const rows: PriceRow[] = [];
  for (const coin of COINS) {
    if (!(coin.id in body)) continue;
    const entry = asRecord(body[coin.id]);
    const price = toNumber(entry.usd);
    if (!Number.isFinite(price)) continue;
    const changeRaw = toNumber(entry.usd_24h_change);
    const change = Number.isFinite(changeRaw) ? changeRaw : 0;
    rows.push({ id: coin.id, name: coin.name, symbol: coin.symbol, price, change24h: change, sparkline: changeLine(price, change) });
  }
  // A success without a single price is no answer: it fails the refresh (never an empty card).
  if (rows.length === 0) throw new Error('no prices in the answer');
  return rows;
}

export function priceText(p: number): string {
  if (p >= 1_000) return `$${Math.round(p).toLocaleString('en-US')}`;
  if (p >= 1) return `$${p.toFixed(2)}`;
  return `$${p.toFixed(4)}`;
}

export const changeText = (k: number) => `${k >= 0 ? '+' : ''}${k.toFixed(2)}%`;

/** The points of a 60 by 20 line, scaled between its minimum and maximum; none below two points. */
export function sparklinePoints(values: readonly number[], width = 60, height = 20): string | null {
  if (values.length < 2) return null;
  const { low: lo, high } = extent(values);
  const range = high - lo || 1;
  return values.map((v, i) => `${((i / (values.length - 1)) * width).toFixed(1)},${(height - ((v - lo) / range) * height).toFixed(1)}`).join(' ');
}

export default function PriceTicker({ size }: WidgetProps) {
  const poll = usePoll(async () => {
    const ids = COINS.map((c) => c.id).join(',');
    return readPrices(await fetchServiceJson('cryptoPrices', `/api/v3/simple/price?ids=${ids}&vs_currencies=usd&include_24hr_change=true`));
  }, PRICE_REFRESH_MS);
  const rows = poll.data;
  const pad = bodyPadding(size);

  if (!rows && poll.error) {
    return (
      <div data-widget="price-ticker" style={{ padding: pad, fontSize: 11, color: 'var(--vk-fg-3)' }}>
        <div>no prices yet · retrying</div>
        <div style={{ ...NUMERIC, fontSize: 10 }}>{poll.error}</div>
      </div>
    );
  }
  if (!rows) {
    return (
      <div style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
        {[0, 1, 2, 3].map((i) => (
          <Shimmer key={i} height={22} />
        ))}
      </div>
    );
  }
  return (
    <div data-widget="price-ticker" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 4 }}>
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 3 }}>
        {rows.map((r) => {
          const colour = r.change24h >= 0 ? 'var(--vk-accent)' : 'var(--vk-bad)';
          const points = sparklinePoints(r.sparkline);
          return (
            <li key={r.id} data-testid="price-row">
              <button
                type="button"
                onClick={() => void openLink(`${PRICE_SITE}/en/coins/${encodeURIComponent(r.id)}`)}
                style={{ display: 'flex', alignItems: 'center', gap: 8, width: '100%', padding: '2px 0', border: 0, background: 'none', color: 'var(--vk-fg-1)', cursor: 'pointer', fontSize: 12, textAlign: 'left' }}
              >
                <span style={{ fontWeight: 600, width: 40 }}>{r.symbol}</span>
                {size !== 'small' && <span style={{ flex: 1, color: 'var(--vk-fg-3)', fontSize: 11 }}>{r.name}</span>}
                <svg width={60} height={20} aria-hidden="true" style={{ flexShrink: 0, marginLeft: size === 'small' ? 'auto' : 0 }}>
                  {points && <polyline points={points} fill="none" stroke={colour} strokeWidth={1.4} />}
                </svg>
                <span style={{ ...NUMERIC, width: 70, textAlign: 'right' }}>{priceText(r.price)}</span>
                <span style={{ ...NUMERIC, width: 56, textAlign: 'right', color: colour }}>{changeText(r.change24h)}</span>
              </button>
            </li>
          );
        })}
      </ul>
      {poll.error && (
        <span style={{ fontSize: 9, color: 'var(--vk-fg-4)' }}>cached · retrying</span>
      )}
    </div>
  );
}
