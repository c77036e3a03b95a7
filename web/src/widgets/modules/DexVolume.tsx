// Trading volume of decentralised exchanges: the ten largest by 24-hour volume and the total.
import { asRecord, bodyPadding, fetchServiceJson, NUMERIC, openLink, Shimmer, toNumber, usePoll, type WidgetProps } from '../kit';
import { DEX_SITE } from '../logic/sites';
import { timeAgo } from '../../text/timeAgo';

export const DEX_REFRESH_MS = 120_000;

export interface DexRow {
  name: string;
  volume: number;
  change: number | null;
  chains: string[];
}

export interface DexData {
  rows: DexRow[];
  total: number;
  at: number;
}

const finite = (v: unknown) => {
  const n = toNumber(v);
  return Number.isFinite(n) ? n : null;
};

export function readDexOverview(reply: unknown, now: number): DexData {
  const body = asRecord(reply);
  // Without its list the answer is not one: the refresh fails rather than showing "$0".
  if (!Array.isArray(body.protocols)) throw new Error('no protocols in the answer');
  const protocols = body.protocols;
  const rows = protocols
    .map((p): DexRow => {
      const r = asRecord(p);
      const volume = finite(r.total24h) ?? finite(r.totalVolume24h) ?? 0;
      const name = (typeof r.name === 'string' && r.name) || (typeof r.displayName === 'string' && r.displayName) || 'Unknown';
      const chains = Array.isArray(r.chains) ? r.chains.filter((c): c is string => typeof c === 'string').slice(0, 4) : [];
      return { name, volume, change: typeof r.change_1d === 'number' && Number.isFinite(r.change_1d) ? r.change_1d : null, chains };
    })
    .filter((r) => r.volume > 0)
    .sort((a, b) => b.volume - a.volume)
    .slice(0, 10);
  const sum = rows.reduce((s, r) => s + r.volume, 0);
  let total = sum;
  if (Array.isArray(body.totalDataChart) && body.totalDataChart.length > 0) {
    const last = body.totalDataChart[body.totalDataChart.length - 1];
    total = (Array.isArray(last) ? finite(last[1]) : null) ?? sum;
  }
  if (total === 0) total = sum;
  return { rows, total, at: now };
}

export function shortVolume(v: number): string {
  if (v >= 1e9) return `$${(v / 1e9).toFixed(2)}B`;
  if (v >= 1e6) return `$${(v / 1e6).toFixed(1)}M`;
  if (v >= 1e3) return `$${(v / 1e3).toFixed(0)}K`;
  return `$${Math.round(v).toLocaleString('en-US')}`;
}

export function dataAge(at: number, now: number): string {
  return timeAgo(at, now, { largest: 'h' });
}

const CHAIN_COLOURS: Record<string, string> = {
  Ethereum: 'var(--vk-accent-2)',
  Arbitrum: 'var(--vk-accent-2)',
  Polygon: 'var(--vk-accent-2)',
  Base: 'var(--vk-accent-2)',
  BSC: 'var(--vk-warn)',
  Optimism: 'var(--vk-bad)',
  Avalanche: 'var(--vk-bad)',
  Solana: 'var(--vk-accent)',
};

export default function DexVolume({ size }: WidgetProps) {
  const poll = usePoll(async () => readDexOverview(await fetchServiceJson('dexAnalytics', '/overview/dexs'), Date.now()), DEX_REFRESH_MS);
  const pad = bodyPadding(size);
  const data = poll.data;
  if (!data) {
    if (poll.loading) {
      return (
        <div style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
          <Shimmer height={40} />
          {[0, 1, 2, 3, 4].map((i) => (
            <Shimmer key={i} height={16} />
          ))}
        </div>
      );
    }
    return (
      <div style={{ padding: pad, fontSize: 11, color: 'var(--vk-fg-3)' }}>
        <div>no signal</div>
        <div style={{ fontSize: 10 }}>retrying in 2m</div>
      </div>
    );
  }
  const largest = data.rows[0]?.volume ?? 1;
  return (
    <div data-widget="dex-volume" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
      <div>
        <div style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>Total 24h DEX Volume</div>
        <div style={{ ...NUMERIC, fontSize: 20, fontWeight: 700 }} data-testid="dex-total">
          {shortVolume(data.total)}
        </div>
        <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
          ${Math.round(data.total).toLocaleString('en-US')} · {dataAge(data.at, Date.now())}
        </div>
      </div>
      <ol style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {data.rows.map((r, i) => {
          const up = r.change === null || r.change >= 0;
          return (
            <li key={`${r.name}-${i}`} data-testid="dex-row">
              <button
                type="button"
                title={`Open ${r.name} on DefiLlama`}
                onClick={() => void openLink(`${DEX_SITE}/dex/${encodeURIComponent(r.name)}`)}
                style={{ display: 'flex', flexDirection: 'column', gap: 2, width: '100%', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', cursor: 'pointer', textAlign: 'left' }}
              >
                <span style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 11 }}>
                  <span style={{ ...NUMERIC, width: 16, color: 'var(--vk-fg-4)' }}>{i + 1}</span>
                  <span style={{ flex: 1, minWidth: 0, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{r.name}</span>
                  <span style={NUMERIC}>{shortVolume(r.volume)}</span>
                  {r.change !== null && (
                    <span style={{ ...NUMERIC, width: 48, textAlign: 'right', color: up ? 'var(--vk-accent)' : 'var(--vk-bad)' }}>
                      {r.change >= 0 ? '+' : ''}
                      {r.change.toFixed(1)}%
                    </span>
                  )}
                </span>
                {r.chains.length > 0 && (
                  <span style={{ display: 'flex', alignItems: 'center', gap: 4, paddingLeft: 22 }}>
                    {r.chains.slice(0, 3).map((c) => (
                      <span key={c} title={c} data-testid="dex-chain" style={{ fontSize: 8, padding: '0 3px', borderRadius: 3, border: `1px solid ${CHAIN_COLOURS[c] ?? 'var(--vk-fg-3)'}`, color: CHAIN_COLOURS[c] ?? 'var(--vk-fg-3)' }}>
                        {c.slice(0, 3).toUpperCase()}
                      </span>
                    ))}
                    {r.chains.length > 3 && <span style={{ fontSize: 8, color: 'var(--vk-fg-3)' }}>+{r.chains.length - 3}</span>}
                  </span>
                )}
                <span
                  aria-hidden="true"
                  style={{
                    height: 3,
                    borderRadius: 2,
                    width: `${Math.max(2, (r.volume / largest) * 100)}%`,
                    background: up ? 'linear-gradient(90deg, var(--vk-accent-2), var(--vk-accent))' : 'linear-gradient(90deg, var(--vk-bad), var(--vk-warn))',
                  }}
                />
              </button>
            </li>
          );
        })}
      </ol>
      <div style={{ display: 'flex', fontSize: 9, color: 'var(--vk-fg-4)' }}>
        <span style={{ flex: 1 }}>data · defillama</span>
        {poll.error && <span>cached · retrying</span>}
      </div>
    </div>
  );
}
