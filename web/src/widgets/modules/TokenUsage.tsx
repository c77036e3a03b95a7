import { useState } from 'react';
import { Empty, extent, field, Header, isRecord, NUMERIC, readItems, RoundButton, selectField, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export interface UsageEntry {
  id: string;
  model: string;
  prompt: number;
  completion: number;
  ts: number;
}

export const PRICES: { model: string; prompt: number; completion: number; colour: string }[] = [
  { model: 'gpt-4', prompt: 0.03, completion: 0.06, colour: '#10a37f' },
  { model: 'gpt-4o', prompt: 0.005, completion: 0.015, colour: '#19c37d' },
  { model: 'gpt-3.5', prompt: 0.0005, completion: 0.0015, colour: 'var(--vk-accent)' },
  { model: 'claude-opus', prompt: 0.015, completion: 0.075, colour: '#cc785c' },
  { model: 'claude-sonnet', prompt: 0.003, completion: 0.015, colour: '#d4a574' },
  { model: 'claude-haiku', prompt: 0.00025, completion: 0.00125, colour: '#e8c79c' },
  { model: 'local', prompt: 0, completion: 0, colour: 'var(--vk-fg-3)' },
];
const LOCAL = PRICES[PRICES.length - 1];
const priceOf = (model: string) => PRICES.find((p) => p.model === model) ?? LOCAL;
export const MAX_ENTRIES = 500;
const DAY = 86_400_000;

const isEntry = (v: unknown): v is UsageEntry =>
  isRecord(v) && typeof v.id === 'string' && typeof v.model === 'string' && typeof v.prompt === 'number' && typeof v.completion === 'number' && typeof v.ts === 'number';
const isEntries = readItems(isEntry);

export function entryCost(e: Pick<UsageEntry, 'model' | 'prompt' | 'completion'>): number {
  const p = priceOf(e.model);
  return (e.prompt / 1000) * p.prompt + (e.completion / 1000) * p.completion;
}

export function tokenCount(n: number): string {
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (n >= 1e3) return `${(n / 1e3).toFixed(1)}K`;
  return String(n);
}

function midnightOf(t: number): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

export function usageSummary(entries: UsageEntry[], now: number) {
  const t0 = midnightOf(now);
  const tokens = (e: UsageEntry) => e.prompt + e.completion;
  const since = (from: number) => entries.filter((e) => e.ts >= from).reduce((s, e) => s + tokens(e), 0);
  const models = new Map<string, { tokens: number; cost: number }>();
  for (const e of entries) {
    const m = models.get(e.model) ?? { tokens: 0, cost: 0 };
    m.tokens += tokens(e);
    m.cost += entryCost(e);
    models.set(e.model, m);
  }
  const days = Array.from({ length: 7 }, (_, i) => {
    const day = midnightOf(t0 - (6 - i) * DAY + DAY / 2);
    return entries.filter((e) => midnightOf(e.ts) === day).reduce((s, e) => s + tokens(e), 0);
  });
  return {
    today: since(t0),
    week: since(t0 - 6 * DAY),
    month: since(t0 - 29 * DAY),
    totalCost: entries.reduce((s, e) => s + entryCost(e), 0),
    byModel: [...models.entries()].map(([model, v]) => ({ model, ...v })).sort((a, b) => b.tokens - a.tokens),
    days,
  };
}

export default function TokenUsage({ id, size }: WidgetProps) {
  const [entries, setEntries, , setAside] = useStoredJson<UsageEntry[]>(`vesk-widget-${id}`, () => [], isEntries);
  const [panel, setPanel] = useState(false);
  const [model, setModel] = useState('gpt-4o');
  const [prompt, setPrompt] = useState('');
  const [completion, setCompletion] = useState('');

  const log = () => {
    const p = Number.parseInt(prompt, 10);
    const c = Number.parseInt(completion, 10);
    if (!Number.isFinite(p) || !Number.isFinite(c) || p < 0 || c < 0) return;
    const now = Date.now();
    setEntries((l) => [{ id: `u-${now}`, model, prompt: p, completion: c, ts: now }, ...l].slice(0, MAX_ENTRIES));
    setPrompt('');
    setCompletion('');
    setPanel(false);
  };

  if (panel) {
    return (
      <WidgetBody size={size}>
        <Header title="Log Usage" />
        <select aria-label="Model" value={model} onChange={(e) => setModel(e.target.value)} className="vk-select" style={selectField}>
          {PRICES.map((p) => <option key={p.model} value={p.model}>{p.model}</option>)}
        </select>
        <input aria-label="Prompt tokens" placeholder="Prompt tokens" type="number" min={0} value={prompt} onChange={(e) => setPrompt(e.target.value)} style={field} />
        <input aria-label="Completion tokens" placeholder="Completion tokens" type="number" min={0} value={completion} onChange={(e) => setCompletion(e.target.value)} style={field} />
        <div style={{ display: 'flex', gap: 4, justifyContent: 'flex-end' }}>
          <button type="button" style={smallButton} onClick={() => setPanel(false)}>Cancel</button>
          <button type="button" style={{ ...smallButton, color: 'var(--vk-accent)' }} onClick={log}>Log</button>
        </div>
      </WidgetBody>
    );
  }

  const s = usageSummary(entries, Date.now());
  const top = extent(s.byModel.map((m) => m.tokens), 1).high;
  const topDay = extent(s.days, 1).high;
  return (
    <WidgetBody size={size}>
      <Header title="Tokens"><RoundButton label="+" title="Log usage" onClick={() => setPanel(true)} /></Header>
      <SetAsideNote count={setAside} />
      {entries.length === 0 ? (
        <Empty hint="tap + to record usage">nothing logged yet</Empty>
      ) : (
        <>
          <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 4, textAlign: 'center' }}>
            {([['Today', s.today], ['Week', s.week], ['Month', s.month]] as const).map(([label, n]) => (
              <div key={label} style={{ background: 'var(--vk-bg-1)', borderRadius: 6, padding: 4 }}>
                <div style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }} data-period={label}>{tokenCount(n)}</div>
                <div style={{ fontSize: 9, color: 'var(--vk-fg-4)' }}>{label}</div>
              </div>
            ))}
          </div>
          <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'baseline' }}>
            <span data-total-cost style={{ ...NUMERIC, fontSize: 16, color: 'var(--vk-accent)' }}>${s.totalCost.toFixed(2)}</span>
            <span style={{ fontSize: 9, color: 'var(--vk-fg-4)' }}>Total cost · all time</span>
          </div>
          <div style={{ fontSize: 9, textTransform: 'uppercase', color: 'var(--vk-fg-4)' }}>By model</div>
          {s.byModel.slice(0, size === 'small' ? 3 : 6).map((m) => {
            const colour = priceOf(m.model) === LOCAL ? 'var(--vk-fg-3)' : priceOf(m.model).colour;
            return (
              <div key={m.model} data-model={m.model}>
                <div style={{ display: 'flex', gap: 6, alignItems: 'center', fontSize: 11 }}>
                  <span data-dot style={{ width: 6, height: 6, borderRadius: '50%', background: colour }} />
                  <span style={{ flex: 1 }}>{m.model}</span>
                  <span style={NUMERIC}>{tokenCount(m.tokens)} · ${m.cost.toFixed(2)}</span>
                </div>
                <div style={{ height: 3, background: 'var(--vk-bg-3)', borderRadius: 2 }}>
                  <div style={{ width: `${(m.tokens / top) * 100}%`, height: '100%', background: colour, borderRadius: 2 }} />
                </div>
              </div>
            );
          })}
          {size !== 'small' && (
            <div>
              <div style={{ fontSize: 9, textTransform: 'uppercase', color: 'var(--vk-fg-4)' }}>7-day usage</div>
              <svg width={140} height={32} viewBox="0 0 140 32" aria-label="7-day usage">
                {s.days.map((v, i) => {
                  const h = v === 0 ? 2 : (v / topDay) * 28;
                  return <rect key={i} x={1.5 + 20 * i} y={32 - h} width={140 / 7 - 3} height={h} rx={1} fill="var(--vk-accent)" opacity={v === 0 ? 0.15 : 0.85} />;
                })}
              </svg>
            </div>
          )}
        </>
      )}
    </WidgetBody>
  );
}
