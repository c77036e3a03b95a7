import { useCallback, useEffect, useRef } from 'react';
import { NUMERIC, SampleMark, Shimmer, usePoll, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { loadFromReads, sampleReads } from '../logic/cpuSample';
import { Sparkline } from '../logic/Sparkline';

const KEEP = 30;

export function cpuColour(v: number): string {
  return v < 50 ? 'var(--vk-accent)' : v < 80 ? 'var(--vk-warn)' : 'var(--vk-bad)';
}
export function cpuLabel(v: number): string {
  return v < 50 ? 'normal' : v < 80 ? 'elevated' : 'high load';
}

const ESTIMATE = "Estimated from how long the page's own work takes, not read from the system";

export default function CpuMonitor({ size }: WidgetProps) {
  const samples = useRef<number[]>([]);
  // The turns between rounds are cancelled with the widget: a sample under way then never ends.
  const pauses = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = pauses.current;
    return () => {
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);
  const sample = useCallback(async () => {
    const pause = () =>
      new Promise<void>((resolve) => {
        const t = setTimeout(() => {
          pauses.current.delete(t);
          resolve();
        }, 0);
        pauses.current.add(t);
      });
    const load = loadFromReads(await sampleReads(pause));
    samples.current = [...samples.current, load].slice(-KEEP);
    return samples.current;
  }, []);
  const poll = usePoll(sample, 2000);
  const strip = useStripForm();
  const list = poll.data ?? [];
  const value = list[list.length - 1];

  if (value === undefined) {
    return (
      <WidgetBody size={size}>
        <Shimmer height={size === 'small' ? 40 : 90} />
      </WidgetBody>
    );
  }
  const colour = cpuColour(value);
  if (strip) {
    // The strip's 60 px tile: the load beside its recent line.
    return (
      <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 8 }}>
        <span style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
          <span style={{ display: 'flex', gap: 6, fontSize: 10, color: 'var(--vk-fg-3)' }}>CPU <SampleMark kind="estimate" title={ESTIMATE} /></span>
          <span data-cpu-value style={{ ...NUMERIC, fontSize: 24, color: colour, lineHeight: 1 }}>{value}%</span>
        </span>
        <Sparkline values={list} width={90} height={36} colour={colour} max={100} />
      </WidgetBody>
    );
  }
  if (size === 'small') {
    return (
      <WidgetBody size={size}>
        <span style={{ display: 'flex', gap: 6, fontSize: 10, color: 'var(--vk-fg-3)' }}>CPU <SampleMark kind="estimate" title={ESTIMATE} /></span>
        <span data-cpu-value style={{ ...NUMERIC, fontSize: 32, color: colour, lineHeight: 1 }}>{value}%</span>
        <Sparkline values={list} width={120} height={30} colour={colour} max={100} />
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 11 }}>
        <span style={{ display: 'flex', alignItems: 'center', gap: 5 }}>
          <span style={{ width: 6, height: 6, borderRadius: '50%', background: colour }} />
          {cpuLabel(value)}
        </span>
        <span style={{ display: 'flex', alignItems: 'center', gap: 6, color: 'var(--vk-fg-4)' }}>
          {list.length} samples <SampleMark kind="estimate" title={ESTIMATE} />
        </span>
      </div>
      <span data-cpu-value style={{ ...NUMERIC, fontSize: 36, color: colour, lineHeight: 1 }}>{value}%</span>
      <div style={{ height: 5, background: 'var(--vk-bg-3)', borderRadius: 3 }}>
        <div style={{ width: `${value}%`, height: '100%', background: colour, borderRadius: 3 }} />
      </div>
      <span style={{ fontSize: 10, color: colour }}>{cpuLabel(value)}</span>
      <Sparkline values={list} width={280} height={80} colour={colour} max={100} />
    </WidgetBody>
  );
}
