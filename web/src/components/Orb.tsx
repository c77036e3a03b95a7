import type { CSSProperties } from 'react';

export type OrbSize = 'sm' | 'md' | 'lg' | 'xl';
export type OrbVariant = 'human' | 'agent';

export interface OrbProps {
  size?: OrbSize;
  variant?: OrbVariant;
  pulsing?: boolean;
  online?: boolean;
  className?: string;
  style?: CSSProperties;
}

export const ORB_DIAMETERS: Record<OrbSize, number> = { sm: 22, md: 32, lg: 52, xl: 72 };

const SHADES: Record<OrbVariant, { c: string; highlight: string; body: [string, string, string]; spot: string }> = {
  human: {
    c: '99, 243, 167',
    highlight: 'rgba(186,255,216,0.65)',
    body: ['#63f3a7', '#1f9d6b', '#06281d'],
    spot: 'rgba(206,255,228,0.7)',
  },
  agent: {
    c: '78, 217, 255',
    highlight: 'rgba(190,240,255,0.65)',
    body: ['#4ed9ff', '#2185a8', '#06222e'],
    spot: 'rgba(214,245,255,0.7)',
  },
};

/** The sphere's shading for a diameter t; the orb's colours never follow the accent palette. */
export function orbStyles(t: number, variant: OrbVariant, pulsing: boolean) {
  const s = SHADES[variant];
  const sphere: CSSProperties = {
    position: 'relative',
    width: t,
    height: t,
    borderRadius: '50%',
    flexShrink: 0,
    background:
      `radial-gradient(ellipse at 34% 24%, ${s.highlight} 0%, transparent 52%), ` +
      `radial-gradient(ellipse at 50% 52%, ${s.body[0]} 0%, ${s.body[1]} 46%, ${s.body[2]} 100%)`,
    boxShadow:
      `inset 0 ${-0.1 * t}px ${0.24 * t}px rgba(0,0,0,0.45), ` +
      `inset 0 ${0.05 * t}px ${0.12 * t}px rgba(${s.c},0.35), ` +
      `0 ${0.04 * t}px ${0.15 * t}px rgba(0,0,0,0.4), ` +
      `0 0 ${Math.round(0.5 * t)}px rgba(${s.c},0.45)`,
    animation: pulsing ? 'vesk-orb-pulse 2.4s ease-in-out infinite' : undefined,
  };
  const n = Math.max(4, Math.round(0.22 * t));
  const spot: CSSProperties = {
    position: 'absolute',
    top: Math.round(0.16 * t),
    left: Math.round(0.26 * t),
    width: n,
    height: Math.max(2, Math.round(0.55 * n)),
    borderRadius: '50%',
    background: `radial-gradient(ellipse, ${s.spot} 0%, transparent 70%)`,
    pointerEvents: 'none',
    filter: t >= 32 ? 'blur(1px)' : undefined,
  };
  return { sphere, spot };
}

// Sixteen shadings at most: each built once, not once per orb drawn (a thread draws many).
const shadings = new Map<string, ReturnType<typeof orbStyles>>();

function shadingOf(size: OrbSize, variant: OrbVariant, pulsing: boolean) {
  const key = `${size} ${variant} ${pulsing}`;
  let out = shadings.get(key);
  if (!out) {
    out = orbStyles(ORB_DIAMETERS[size], variant, pulsing);
    shadings.set(key, out);
  }
  return out;
}

export function Orb({ size = 'md', variant = 'human', pulsing, online, className, style }: OrbProps) {
  const { sphere, spot } = shadingOf(size, variant, !!pulsing);
  return (
    <div className={className} data-orb={variant} style={style ? { ...sphere, ...style } : sphere}>
      <span data-orb-spot="" style={spot} />
      {online && (
        <span
          data-orb-online=""
          style={{
            position: 'absolute',
            right: 0,
            bottom: 0,
            width: 6,
            height: 6,
            borderRadius: '50%',
            background: 'var(--vk-good)',
            border: '1.5px solid #0c0f11',
            pointerEvents: 'none',
          }}
        />
      )}
    </div>
  );
}

export default Orb;
