// Memory and disks: in the desktop window as the system measures them; in a browser, the page's
// own heap estimate and the browser's storage, and no figure the page cannot read.
import { useCallback, useEffect, useState } from 'react';
import { backendApi } from '../../bridge/backendApi';
import { isDesktopRuntime } from '../../bridge/callBackend';
import type { MemoryDiskStats } from '../../bridge/records';
import { Empty, NUMERIC, SampleMark, Shimmer, usePoll, WidgetBody, type WidgetProps, type SampleKind } from '../kit';

export interface UsageRow {
  name: string;
  used: number; // GB
  total: number; // GB
  pct: number;
  /** Not read from the system: marked so. */
  mark?: SampleKind;
}

const GB = 1024 ** 3;
const DISKS_SHOWN = 3;

interface HeapFigures {
  usedJSHeapSize: number;
  jsHeapSizeLimit: number;
}

/** The memory row from the page's heap figures (an estimate), or none where the web view has none. */
export function memoryRow(heap: HeapFigures | undefined): UsageRow | null {
  if (!heap || !(heap.jsHeapSizeLimit > 0)) return null;
  const used = heap.usedJSHeapSize / GB;
  const limit = heap.jsHeapSizeLimit / GB;
  return { name: 'RAM', used: used * 100, total: Math.max(limit * 100, 16), pct: Math.round((used / limit) * 100), mark: 'estimate' };
}

const usage = (name: string, usedBytes: number, totalBytes: number): UsageRow => ({
  name,
  used: usedBytes / GB,
  total: totalBytes / GB,
  pct: Math.round((usedBytes / totalBytes) * 100),
});

export interface Figures {
  mem: UsageRow | null;
  disks: UsageRow[];
}

/** The system's memory and its first disks, as the back end measured them. */
export function systemFigures(stats: MemoryDiskStats): Figures {
  const mem = stats.total_memory > 0 ? usage('RAM', stats.used_memory, stats.total_memory) : null;
  const disks = (Array.isArray(stats.disks) ? stats.disks : [])
    .filter((d) => d.total > 0 && d.available <= d.total)
    .slice(0, DISKS_SHOWN)
    .map((d) => usage(d.mount, d.total - d.available, d.total));
  return { mem, disks };
}

export function sizeText(gb: number): string {
  return gb >= 1000 ? `${(gb / 1000).toFixed(1)} TB` : `${gb.toFixed(1)} GB`;
}

const MARK_TITLES: Record<SampleKind, string> = {
  sample: 'A fixed figure, not read from this system',
  estimate: "Estimated from the page's own memory figures, not the system's",
};
const markOf = (r: UsageRow) => r.mark && <SampleMark kind={r.mark} title={MARK_TITLES[r.mark]} />;

const colourOf = (pct: number) => (pct < 60 ? 'var(--vk-accent)' : pct < 85 ? 'var(--vk-warn)' : 'var(--vk-bad)');
const memoryLabel = (pct: number) => (pct < 70 ? 'normal' : pct < 90 ? 'elevated' : 'critical');

function heapFigures(): HeapFigures | undefined {
  const memory = (performance as Performance & { memory?: HeapFigures }).memory;
  return memory && typeof memory.usedJSHeapSize === 'number' && typeof memory.jsHeapSizeLimit === 'number' ? memory : undefined;
}

function Bar({ pct, height = 6 }: { pct: number; height?: number }) {
  return (
    <div style={{ height, background: 'var(--vk-bg-3)', borderRadius: 3 }}>
      <div style={{ width: `${Math.min(100, pct)}%`, height: '100%', background: colourOf(pct), borderRadius: 3 }} />
    </div>
  );
}

export default function MemoryDisk({ size }: WidgetProps) {
  const [storageRow, setStorageRow] = useState<UsageRow | null>(null);
  const [desktop] = useState(isDesktopRuntime);
  const sample = useCallback(
    async (): Promise<Figures> => (desktop ? systemFigures(await backendApi.systemMemoryDisk()) : { mem: memoryRow(heapFigures()), disks: [] }),
    [desktop],
  );
  const poll = usePoll(sample, 5000);

  useEffect(() => {
    let alive = true;
    navigator.storage
      ?.estimate?.()
      .then((e) => {
        if (!alive || !e.quota || !e.usage) return;
        const quota = e.quota / GB;
        if (quota <= 0.1) return;
        setStorageRow({ name: 'Browser Storage', used: e.usage / GB, total: quota, pct: Math.round((e.usage / e.quota) * 100) });
      })
      .catch(() => {});
    return () => {
      alive = false;
    };
  }, []);

  if (!poll.data) {
    return (
      <WidgetBody size={size}>
        {poll.error ? (
          <Empty>memory and disk figures unavailable</Empty>
        ) : (
          <>
            <Shimmer height={56} />
            <Shimmer height={56} />
          </>
        )}
      </WidgetBody>
    );
  }
  const { mem } = poll.data;
  const disks = storageRow ? [...poll.data.disks, storageRow] : poll.data.disks;
  if (!mem && disks.length === 0) {
    return (
      <WidgetBody size={size}>
        <Empty>this browser gives no memory or disk figures</Empty>
      </WidgetBody>
    );
  }
  if (size === 'small') {
    return (
      <WidgetBody size={size}>
        {[...(mem ? [{ ...mem, label: 'RAM' }] : []), ...disks.map((d) => ({ ...d, label: 'Disk' }))].map((r, i) => (
          <div key={i} data-row={r.name} title={r.name}>
            <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 10 }}>
              <span style={{ display: 'flex', gap: 4 }}>{r.label}{markOf(r)}</span>
              <span style={NUMERIC}>{r.pct}%</span>
            </div>
            <Bar pct={r.pct} />
          </div>
        ))}
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      {mem && (
      <div data-row="RAM" style={{ background: 'var(--vk-bg-1)', borderRadius: 8, padding: 8, display: 'flex', flexDirection: 'column', gap: 4 }}>
        <div style={{ display: 'flex', justifyContent: 'space-between' }}>
          <span style={{ display: 'flex', gap: 6, color: 'var(--vk-fg-1)' }}>RAM{markOf(mem)}</span>
          <span style={NUMERIC}>{sizeText(mem.used)} / {sizeText(mem.total)}</span>
        </div>
        <Bar pct={mem.pct} />
        <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 10 }}>
          <span style={{ color: colourOf(mem.pct) }}>{memoryLabel(mem.pct)}</span>
          <span style={NUMERIC}>{mem.pct}%</span>
        </div>
      </div>
      )}
      {disks.map((d) => (
        <div key={d.name} data-row={d.name} style={{ background: 'var(--vk-bg-1)', borderRadius: 8, padding: 8, display: 'flex', flexDirection: 'column', gap: 4 }}>
          <div style={{ display: 'flex', justifyContent: 'space-between' }}>
            <span style={{ display: 'flex', gap: 6, color: 'var(--vk-fg-1)' }}>{d.name}{markOf(d)}</span>
            <span style={NUMERIC}>{sizeText(d.used)} / {sizeText(d.total)}</span>
          </div>
          <Bar pct={d.pct} />
          <div style={{ textAlign: 'right', fontSize: 10, ...NUMERIC }}>{d.pct}%</div>
        </div>
      ))}
    </WidgetBody>
  );
}
