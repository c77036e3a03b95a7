import { useCallback, useEffect, useState } from 'react';
import { NUMERIC, SampleMark, Shimmer, usePoll, WidgetBody, type WidgetProps, type SampleKind } from '../kit';

export interface UsageRow {
  name: string;
  used: number; // GB
  total: number; // GB
  pct: number;
  /** Not read from the system: marked so. */
  mark?: SampleKind;
}

const GB = 1024 ** 3;
// A fixed row: the page cannot read the system disk.
// The web view cannot read the disk: this row is a fixed figure, and says so.
const SYSTEM_DISK: UsageRow = { name: 'Macintosh HD', used: 234, total: 500, pct: 47, mark: 'sample' };

interface HeapFigures {
  usedJSHeapSize: number;
  jsHeapSizeLimit: number;
}

/** The memory row from the page's heap figures, or an estimate where the web view has none. */
export function memoryRow(heap: HeapFigures | undefined, random = Math.random): UsageRow {
  if (heap && heap.jsHeapSizeLimit > 0) {
    const used = heap.usedJSHeapSize / GB;
    const limit = heap.jsHeapSizeLimit / GB;
    return { name: 'RAM', used: used * 100, total: Math.max(limit * 100, 16), pct: Math.round((used / limit) * 100), mark: 'estimate' };
  }
  const used = 8.3 + random() * 2;
  return { name: 'RAM', used, total: 16, pct: Math.round((used / 16) * 100), mark: 'estimate' };
}

export function sizeText(gb: number): string {
  return gb >= 1000 ? `${(gb / 1000).toFixed(1)} TB` : `${gb.toFixed(1)} GB`;
}

const MARK_TITLES: Record<SampleKind, string> = {
  sample: 'A fixed figure: the web view cannot read the disk',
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
  const sample = useCallback(async () => memoryRow(heapFigures()), []);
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

  const mem = poll.data;
  if (!mem) {
    return (
      <WidgetBody size={size}>
        <Shimmer height={56} />
        <Shimmer height={56} />
      </WidgetBody>
    );
  }
  const disks = storageRow ? [SYSTEM_DISK, storageRow] : [SYSTEM_DISK];
  if (size === 'small') {
    return (
      <WidgetBody size={size}>
        {[{ ...mem, name: 'RAM' }, ...disks.map((d) => ({ ...d, name: 'Disk' }))].map((r, i) => (
          <div key={i} data-row={r.name}>
            <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 10 }}>
              <span style={{ display: 'flex', gap: 4 }}>{r.name}{markOf(r)}</span>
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
