import { useId } from 'react';

/** A line through the values over a gradient-filled area; nothing with fewer than two. */
export function Sparkline({ values, width, height, colour, max, slots = 30 }: { values: number[]; width: number; height: number; colour: string; max: number; slots?: number }) {
  const gradient = `spark-${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  if (values.length < 2) return null;
  const step = width / (slots - 1);
  const pts = values.map((v, i) => `${(i * step).toFixed(1)},${(height - (v / max) * height).toFixed(1)}`);
  const last = ((values.length - 1) * step).toFixed(1);
  return (
    <svg width="100%" height={height} viewBox={`0 0 ${width} ${height}`} preserveAspectRatio="none" aria-hidden="true">
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor={colour} stopOpacity={0.3} />
          <stop offset="100%" stopColor={colour} stopOpacity={0.02} />
        </linearGradient>
      </defs>
      <polygon points={`0,${height} ${pts.join(' ')} ${last},${height}`} fill={`url(#${gradient})`} />
      <polyline points={pts.join(' ')} fill="none" stroke={colour} strokeWidth={1.5} />
    </svg>
  );
}
