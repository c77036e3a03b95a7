import { useState } from 'react';
import { backendApi } from '../../bridge/backendApi';
import type { ContainerInfo } from '../../bridge/records';
import { bodyPadding, firstOf, Icon, NUMERIC, Shimmer, usePoll, useStripForm, type WidgetProps } from '../kit';

export const DOCKER_REFRESH_MS = 5000;
/** A list to scan, not an inventory: the rest of a longer answer is left out. */
export const CONTAINERS_SHOWN = 50;

export const isUp = (c: ContainerInfo) => {
  const s = c.state.toLowerCase();
  return s.includes('running') || s === 'up';
};

export function dockerErrorTitle(text: string): string {
  const t = text.toLowerCase();
  if (t.includes('not found') || t.includes('docker')) return 'Docker not detected';
  return text || 'Failed to list containers';
}

function stateColour(c: ContainerInfo): string {
  if (isUp(c)) return 'var(--vk-accent)';
  if (c.state.toLowerCase().includes('paused')) return 'var(--vk-warn)';
  return 'var(--vk-fg-3)';
}

const ACTIONS_UP = [
  { icon: 'sync', title: 'Restart', action: 'restart' },
  { icon: 'square', title: 'Stop', action: 'stop' },
] as const;
const ACTIONS_DOWN = [{ icon: 'play', title: 'Start', action: 'start' }] as const;

export default function DockerContainers({ size }: WidgetProps) {
  const poll = usePoll(async () => firstOf(await backendApi.dockerListContainers(), CONTAINERS_SHOWN) as ContainerInfo[], DOCKER_REFRESH_MS);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());

  const act = async (id: string, action: string) => {
    setBusy((s) => new Set(s).add(id));
    try {
      await backendApi.dockerControl(id, action);
      poll.refresh();
    } catch {
      // The list stays as it was; the next refresh shows the real state.
    } finally {
      setBusy((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }
  };

  const pad = bodyPadding(size);
  const strip = useStripForm();
  if (poll.loading) {
    return (
      <div data-widget="docker-containers" style={{ padding: strip ? 6 : pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
        {(strip ? [0] : [0, 1, 2, 3]).map((i) => (
          <Shimmer key={i} height={38} />
        ))}
      </div>
    );
  }
  if (poll.error !== null) {
    // The strip's 60 px tile sets the mark beside the two lines instead of above them.
    const mark = strip ? 24 : 40;
    return (
      <div
        data-widget="docker-containers"
        role="alert"
        style={{ padding: strip ? 6 : pad, display: 'flex', flexDirection: strip ? 'row' : 'column', alignItems: 'center', gap: 6, textAlign: strip ? 'left' : 'center' }}
      >
        <span style={{ width: mark, height: mark, flexShrink: 0, borderRadius: strip ? 6 : 10, border: '1px solid var(--vk-line)', display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: strip ? 14 : 20, fontFamily: 'var(--vk-font-mono)', color: 'var(--vk-fg-3)' }}>
          ⎈
        </span>
        <div style={{ minWidth: 0 }}>
          <div style={{ fontSize: 12, fontWeight: 600, color: 'var(--vk-fg-1)', overflowWrap: 'anywhere' }}>{dockerErrorTitle(poll.error)}</div>
          <div style={{ fontSize: 10, color: 'var(--vk-fg-4)', ...(strip ? { overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' } : {}) }}>install docker to use this widget</div>
        </div>
      </div>
    );
  }
  const list = poll.data ?? [];
  const up = list.filter(isUp).length;
  return (
    <div data-widget="docker-containers" style={{ padding: pad }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, marginBottom: 8, fontSize: 11, color: 'var(--vk-fg-2)' }}>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: up > 0 ? 'var(--vk-accent)' : 'var(--vk-fg-4)' }} />
        <span style={{ fontWeight: 600 }}>Docker</span>
        <span style={{ ...NUMERIC, marginLeft: 'auto', color: 'var(--vk-fg-3)' }}>
          {up}/{list.length} up
        </span>
      </div>
      {list.length === 0 ? (
        <div style={{ fontSize: 11, color: 'var(--vk-fg-4)', textAlign: 'center', padding: 12 }}>no containers running</div>
      ) : (
        <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
          {list.map((c) => (
            <li key={c.id} data-container={c.id} style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '6px 8px', borderRadius: 8, border: '1px solid var(--vk-line)' }}>
              <span data-state-dot="" style={{ width: 7, height: 7, borderRadius: '50%', flexShrink: 0, background: stateColour(c) }} />
              <div style={{ minWidth: 0, flex: 1 }}>
                <div style={{ fontSize: 12, color: 'var(--vk-fg-1)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{c.name}</div>
                <div style={{ fontSize: 10, color: 'var(--vk-fg-3)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', fontFamily: 'var(--vk-font-mono)' }}>
                  {c.ports ? `${c.image} · ${c.ports}` : c.image}
                </div>
              </div>
              {(isUp(c) ? ACTIONS_UP : ACTIONS_DOWN).map((a) => (
                <button
                  key={a.action}
                  type="button"
                  title={a.title}
                  aria-label={`${a.title} ${c.name}`}
                  disabled={busy.has(c.id)}
                  onClick={() => void act(c.id, a.action)}
                  style={{ width: 24, height: 24, borderRadius: 6, border: '1px solid var(--vk-line)', background: 'transparent', color: 'var(--vk-fg-2)', cursor: 'pointer', display: 'inline-flex', alignItems: 'center', justifyContent: 'center', padding: 0, opacity: busy.has(c.id) ? 0.4 : 1 }}
                >
                  <Icon name={a.icon} size={12} />
                </button>
              ))}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
