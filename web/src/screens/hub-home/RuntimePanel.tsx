import { useEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';
import { WidgetRenderer } from '../../widgets/WidgetRenderer';
import type { HubEntry } from './hubModel';

export function RuntimePanel({ entry, pinned, onTogglePin, onClose }: { entry: HubEntry; pinned: boolean; onTogglePin: () => void; onClose: () => void }) {
  const box = useRef<HTMLElement>(null);
  // The panel sits above the sections: bring it into view when a card lower down opens it.
  useEffect(() => {
    box.current?.scrollIntoView?.({ block: 'nearest' });
  }, [entry.id]);
  return (
    <section
      ref={box}
      data-hub-runtime={entry.id}
      aria-label={`${entry.title} runtime`}
      style={{ marginBottom: 20, borderRadius: 14, border: '1px solid var(--vk-line-2)', background: 'var(--vk-bg-2)', boxShadow: 'var(--vk-glow-frame)' }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '10px 12px', borderBottom: '1px solid var(--vk-line)' }}>
        <div style={{ minWidth: 0, flex: 1 }}>
          <div style={{ fontSize: 14, fontWeight: 600, color: 'var(--vk-fg-1)' }}>{entry.title}</div>
          <div style={{ font: '500 10px var(--vk-font-mono)', color: 'var(--vk-fg-3)' }}>Hub runtime / {entry.category}</div>
        </div>
        <button type="button" className="hub-btn" aria-pressed={pinned} onClick={onTogglePin} style={{ color: pinned ? 'var(--vk-accent)' : undefined }}>
          <Icon name="pin" size={13} /> {pinned ? 'Pinned' : 'Pin'}
        </button>
        <button type="button" className="hub-icon-btn" aria-label="Close widget runtime" onClick={onClose}>
          <Icon name="close" size={14} />
        </button>
      </div>
      <div style={{ minHeight: 240, padding: 12 }}>
        <WidgetRenderer id={entry.id} size="large" zone="board" />
      </div>
    </section>
  );
}
