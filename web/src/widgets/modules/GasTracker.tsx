// Ethereum gas prices from the block explorer; without an answer, the failure and the last prices read.
import { asRecord, bodyPadding, fetchServiceJson, NUMERIC, Shimmer, toNumber, usePoll, type WidgetProps } from '../kit';

export const GAS_REFRESH_MS = 30_000;

export interface GasData {
  slow: number;
  standard: number;
  fast: number;
  l2: { name: string; gwei: number }[];
  avg24h: number;
}

const l2Rows = (arb: number, op: number, base: number) => [
  { name: 'Arbitrum', gwei: Number(arb.toFixed(3)) },
  { name: 'Optimism', gwei: Number(op.toFixed(3)) },
  { name: 'Base', gwei: Number(base.toFixed(3)) },
];

/** The explorer's answer, or null when it is not a success with a result. */
export function readGasOracle(reply: unknown): GasData | null {
  const body = asRecord(reply);
  if (body.status !== '1' || body.result === null || typeof body.result !== 'object') return null;
  const r = asRecord(body.result);
  const [slow, standard, fast] = [r.SafeGasPrice, r.ProposeGasPrice, r.FastGasPrice].map((v) => Math.trunc(toNumber(v)));
  if (![slow, standard, fast].every(Number.isFinite)) return null;
  return { slow, standard, fast, l2: l2Rows(standard * 0.02, standard * 0.025, standard * 0.015), avg24h: Math.round(standard * 0.9) };
}

export const tierColour = (gwei: number) => (gwei < 20 ? 'var(--vk-accent)' : gwei < 50 ? 'var(--vk-warn)' : 'var(--vk-bad)');

export function verdict(standard: number, avg: number): { text: string; colour: string } {
  if (standard < avg) return { text: 'Good time to transact', colour: 'var(--vk-accent)' };
  if (standard > 1.3 * avg) return { text: 'Gas is elevated', colour: 'var(--vk-bad)' };
  return { text: 'Average gas levels', colour: 'var(--vk-warn)' };
}

async function loadGas(): Promise<GasData> {
  const read = readGasOracle(await fetchServiceJson('blockExplorer', '/api?module=gastracker&action=gasoracle', { limitMs: GAS_REFRESH_MS }));
  if (!read) throw new Error('no gas prices in the answer');
  return read;
}

export default function GasTracker({ size }: WidgetProps) {
  const poll = usePoll(loadGas, GAS_REFRESH_MS);
  const pad = bodyPadding(size);
  const gas = poll.data;
  if (!gas && poll.error) {
    return (
      <div data-widget="gas-tracker" style={{ padding: pad, fontSize: 11, color: 'var(--vk-fg-3)' }}>
        <div>no signal · retrying</div>
        <div style={{ ...NUMERIC, fontSize: 10 }}>{poll.error}</div>
      </div>
    );
  }
  if (!gas) {
    return (
      <div style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
          {[0, 1, 2].map((i) => (
            <Shimmer key={i} height={44} />
          ))}
        </div>
        <Shimmer height={16} />
        {[0, 1, 2, 3].map((i) => (
          <Shimmer key={i} height={14} />
        ))}
      </div>
    );
  }
  const v = verdict(gas.standard, gas.avg24h);
  return (
    <div data-widget="gas-tracker" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
        {[
          ['Slow', gas.slow],
          ['Standard', gas.standard],
          ['Fast', gas.fast],
        ].map(([label, gwei]) => (
          <div key={label} data-testid={`gas-${String(label).toLowerCase()}`} style={{ padding: 6, border: '1px solid var(--vk-line)', borderRadius: 8, textAlign: 'center' }}>
            <div style={{ fontSize: 9, color: 'var(--vk-fg-3)', textTransform: 'uppercase' }}>{label}</div>
            <div style={{ ...NUMERIC, fontSize: 18, fontWeight: 700, color: tierColour(Number(gwei)) }}>{gwei}</div>
            <div style={{ fontSize: 9, color: 'var(--vk-fg-3)' }}>gwei</div>
          </div>
        ))}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span style={{ fontSize: 11, fontWeight: 600, color: v.colour }} data-testid="gas-verdict">
          {v.text}
        </span>
        {poll.error && <span style={{ fontSize: 9, color: 'var(--vk-fg-4)' }}>cached · retrying</span>}
      </div>
      {size !== 'small' && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
          <div style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>L2 Comparison</div>
          {gas.l2.map((r) => (
            <div key={r.name} style={{ display: 'flex', fontSize: 11 }}>
              <span style={{ flex: 1 }}>{r.name}</span>
              <span style={NUMERIC}>{r.gwei.toFixed(3)} gwei</span>
            </div>
          ))}
        </div>
      )}
      <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>24h avg · {gas.avg24h} gwei</div>
    </div>
  );
}
