// Positions in decentralised-finance protocols: fixed sample positions, the same for every
// address, grouped by protocol, set again every five minutes.
import { useEffect, useState } from 'react';
import { bodyPadding, moneyText, NUMERIC, SampleMark, shortAddress, storedWalletAddress, type WidgetProps } from '../kit';
import { NoWallet } from '../logic/NoWallet';

export const DEFI_REFRESH_MS = 300_000;

export interface DefiPosition {
  id: string;
  protocol: string;
  type: 'lending' | 'lp' | 'staking';
  asset: string;
  value: number;
  apy: number;
  healthFactor: number | null;
}

export const SAMPLE_POSITIONS: readonly DefiPosition[] = [
  { id: 'aave-usdc', protocol: 'Aave', type: 'lending', asset: 'USDC', value: 5_000, apy: 4.2, healthFactor: 2.8 },
  { id: 'aave-eth', protocol: 'Aave', type: 'lending', asset: 'ETH', value: 8_000, apy: 1.8, healthFactor: 2.8 },
  { id: 'uni-eth-usdc', protocol: 'Uniswap', type: 'lp', asset: 'ETH/USDC', value: 3_200, apy: 12.5, healthFactor: null },
  { id: 'lido-steth', protocol: 'Lido', type: 'staking', asset: 'stETH', value: 15_000, apy: 3.1, healthFactor: null },
  { id: 'comp-dai', protocol: 'Compound', type: 'lending', asset: 'DAI', value: 2_500, apy: 3.8, healthFactor: 1.9 },
  { id: 'curve-3crv', protocol: 'Curve', type: 'lp', asset: '3CRV', value: 4_100, apy: 8.3, healthFactor: null },
];

const BADGES: Record<DefiPosition['type'], { label: string; color: string }> = {
  lending: { label: 'Lend', color: 'var(--vk-accent-2)' },
  lp: { label: 'LP', color: 'var(--vk-warn)' },
  staking: { label: 'Stake', color: 'var(--vk-accent)' },
};

export const healthColour = (hf: number) => (hf >= 2 ? 'var(--vk-accent)' : hf >= 1.5 ? 'var(--vk-warn)' : 'var(--vk-bad)');

/** Protocols with their positions and totals, the largest total first. */
export function groupByProtocol(positions: readonly DefiPosition[]) {
  const groups = new Map<string, DefiPosition[]>();
  for (const p of positions) groups.set(p.protocol, [...(groups.get(p.protocol) ?? []), p]);
  return [...groups]
    .map(([protocol, list]) => ({ protocol, positions: list, total: list.reduce((s, p) => s + p.value, 0) }))
    .sort((a, b) => b.total - a.total);
}

export default function DeFiPositions({ size }: WidgetProps) {
  const [wallet] = useState(storedWalletAddress);
  const [positions, setPositions] = useState<readonly DefiPosition[]>(SAMPLE_POSITIONS);
  useEffect(() => {
    if (!wallet) return;
    const timer = setInterval(() => setPositions([...SAMPLE_POSITIONS]), DEFI_REFRESH_MS);
    return () => clearInterval(timer);
  }, [wallet]);
  if (!wallet) return <NoWallet />;

  const total = positions.reduce((s, p) => s + p.value, 0);
  return (
    <div data-widget="defi-positions" style={{ padding: bodyPadding(size), display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
        <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>total value</span>
        <SampleMark title="Fixed sample positions, the same for every wallet: not read from the protocols" />
        <span style={{ ...NUMERIC, fontSize: 18, fontWeight: 700, color: 'var(--vk-fg-1)' }}>{moneyText(total)}</span>
        <span style={{ ...NUMERIC, marginLeft: 'auto', fontSize: 10, color: 'var(--vk-fg-3)' }}>{shortAddress(wallet)}</span>
      </div>
      {groupByProtocol(positions).map((g) => (
        <section key={g.protocol} data-testid="defi-group" style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
          <div style={{ display: 'flex', fontSize: 11, fontWeight: 600, color: 'var(--vk-fg-2)' }}>
            <span style={{ flex: 1 }}>{g.protocol}</span>
            <span style={NUMERIC}>{moneyText(g.total)}</span>
          </div>
          {g.positions.map((p) => (
            <div key={p.id} style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 11 }}>
              <span style={{ padding: '1px 6px', borderRadius: 999, fontSize: 9, fontWeight: 600, color: BADGES[p.type].color, border: `1px solid ${BADGES[p.type].color}` }}>
                {BADGES[p.type].label}
              </span>
              <span style={{ flex: 1, color: 'var(--vk-fg-1)' }}>{p.asset}</span>
              <span style={NUMERIC}>{moneyText(p.value)}</span>
              <span style={{ ...NUMERIC, color: 'var(--vk-fg-3)' }}>{p.apy}% APY</span>
              {p.healthFactor !== null && (
                <span style={{ ...NUMERIC, color: healthColour(p.healthFactor) }}>HF {p.healthFactor.toFixed(1)}</span>
              )}
            </div>
          ))}
        </section>
      ))}
    </div>
  );
}
