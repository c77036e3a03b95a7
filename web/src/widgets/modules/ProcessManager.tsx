import { useEffect, useMemo, useState } from 'react';
import { backendApi } from '../../bridge/backendApi';
import type { ProcessInfo } from '../../bridge/records';
import { bodyPadding, errorText, Failure, NUMERIC, Shimmer, usePoll, type WidgetProps } from '../kit';

export const PROCESS_REFRESH_MS = 3000;

type SortKey = 'name' | 'cpu' | 'memory';

export function formatMemory(bytes: number): string {
  if (bytes > 1e9) return `${(bytes / 1e9).toFixed(1)}G`;
  if (bytes > 1e6) return `${(bytes / 1e6).toFixed(0)}M`;
  return `${(bytes / 1e3).toFixed(0)}K`;
}

export function cpuColour(cpu: number): string {
  if (cpu > 50) return 'var(--vk-bad)';
  if (cpu > 20) return 'var(--vk-warn)';
  return 'var(--vk-accent)';
}

export function topProcesses(list: readonly ProcessInfo[], key: SortKey): ProcessInfo[] {
  const sorted = [...list];
  if (key === 'name') sorted.sort((a, b) => a.name.localeCompare(b.name));
  else sorted.sort((a, b) => b[key] - a[key]);
  return sorted.slice(0, 10);
}

const COLUMNS: Array<{ label: string; key: SortKey | null; width: string; align: 'left' | 'right' }> = [
  { label: 'Name', key: 'name', width: '40%', align: 'left' },
  { label: 'PID', key: null, width: '18%', align: 'right' },
  { label: 'CPU', key: 'cpu', width: '17%', align: 'right' },
  { label: 'MEM', key: 'memory', width: '17%', align: 'right' },
];

export default function ProcessManager({ size }: WidgetProps) {
  // A fresh list per answer, so every refresh counts as one even when nothing changed.
  const poll = usePoll(async () => [...((await backendApi.systemProcesses()) ?? [])], PROCESS_REFRESH_MS);
  const [sortKey, setSortKey] = useState<SortKey>('cpu');
  const [killed, setKilled] = useState<ReadonlySet<number>>(new Set());
  const [killing, setKilling] = useState<number | null>(null);
  const [killError, setKillError] = useState<string | null>(null);

  // A new answer is the next refresh: rows removed by a kill come back if the process still runs.
  useEffect(() => {
    setKilled(new Set());
    setKillError(null);
  }, [poll.data]);

  const rows = useMemo(() => topProcesses((poll.data ?? []).filter((p) => !killed.has(p.pid)), sortKey), [poll.data, killed, sortKey]);

  const kill = async (pid: number) => {
    setKilling(pid);
    try {
      await backendApi.systemKillProcess(pid);
    } catch (e) {
      setKillError(errorText(e) || 'Failed to kill process');
    } finally {
      setKilling(null);
      setKilled((s) => new Set(s).add(pid));
    }
  };

  let body;
  if (poll.loading) {
    body = (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
        {[0, 1, 2, 3, 4, 5].map((i) => (
          <Shimmer key={i} height={26} />
        ))}
      </div>
    );
  } else if (poll.error !== null) {
    body = (
      <Failure dot fontSize={11}>
        {poll.error || 'Failed to load processes'}
      </Failure>
    );
  } else if (rows.length === 0) {
    body = <div style={{ fontSize: 11, color: 'var(--vk-fg-4)', textAlign: 'center', padding: 12 }}>no signal</div>;
  } else {
    body = (
      <table style={{ width: '100%', borderCollapse: 'collapse', tableLayout: 'fixed', fontSize: 11 }}>
        <thead>
          <tr>
            {COLUMNS.map((c) => (
              <th key={c.label} style={{ width: c.width, textAlign: c.align, fontWeight: 600, color: 'var(--vk-fg-3)', padding: '2px 4px' }}>
                {c.key === null ? (
                  c.label
                ) : (
                  <button
                    type="button"
                    onClick={() => setSortKey(c.key as SortKey)}
                    aria-pressed={sortKey === c.key}
                    style={{ border: 'none', background: 'none', padding: 0, font: 'inherit', color: sortKey === c.key ? 'var(--vk-accent)' : 'inherit', cursor: 'pointer' }}
                  >
                    {c.label}
                    {sortKey === c.key ? ' ↓' : ''}
                  </button>
                )}
              </th>
            ))}
            <th style={{ width: '8%' }} aria-label="Actions" />
          </tr>
        </thead>
        <tbody>
          {rows.map((p) => (
            <tr key={p.pid} data-process-row={p.pid} style={{ borderTop: '1px solid var(--vk-line)' }}>
              <td title={p.name} style={{ padding: '4px', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', color: 'var(--vk-fg-1)' }}>
                {p.name}
              </td>
              <td style={{ ...NUMERIC, padding: '4px', textAlign: 'right', color: 'var(--vk-fg-3)' }}>{p.pid}</td>
              <td data-cpu="" style={{ ...NUMERIC, padding: '4px', textAlign: 'right', color: cpuColour(p.cpu) }}>
                {p.cpu.toFixed(1)}%
              </td>
              <td style={{ ...NUMERIC, padding: '4px', textAlign: 'right', color: 'var(--vk-fg-2)' }}>{formatMemory(p.memory)}</td>
              <td style={{ textAlign: 'right' }}>
                <button
                  type="button"
                  title="Kill process"
                  aria-label={`Kill process ${p.name}`}
                  disabled={killing === p.pid}
                  onClick={() => void kill(p.pid)}
                  style={{ border: 'none', background: 'none', color: 'var(--vk-bad)', cursor: 'pointer', fontSize: 13, padding: '0 4px', opacity: killing === p.pid ? 0.4 : 1 }}
                >
                  ×
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }

  return (
    <div data-widget="process-manager" style={{ padding: bodyPadding(size) }}>
      {killError !== null && (
        <div role="alert" data-kill-error="" style={{ fontSize: 10, color: 'var(--vk-bad)', marginBottom: 6 }}>
          {killError}
        </div>
      )}
      {body}
    </div>
  );
}
