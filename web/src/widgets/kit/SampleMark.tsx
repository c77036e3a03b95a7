// Figures a widget did not read from a live source (fixed samples, made-up stand-ins, estimates
// from the page's own timing) are marked as such, so nothing invented passes for real data.
import type { CSSProperties } from 'react';

export type SampleKind = 'sample' | 'estimate';

const TEXT: Record<SampleKind, string> = { sample: 'SAMPLE', estimate: 'EST.' };

export function SampleMark({ kind = 'sample', title, style }: { kind?: SampleKind; title: string; style?: CSSProperties }) {
  return (
    <span
      data-sample-mark={kind}
      title={title}
      aria-label={`${TEXT[kind].toLowerCase()}: ${title}`}
      style={{
        padding: '1px 5px',
        borderRadius: 4,
        border: '1px solid var(--vk-warn)',
        color: 'var(--vk-warn)',
        font: '700 8px var(--vk-font-mono)',
        letterSpacing: '0.06em',
        whiteSpace: 'nowrap',
        flexShrink: 0,
        ...style,
      }}
    >
      {TEXT[kind]}
    </span>
  );
}
