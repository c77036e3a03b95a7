// The product's initial on the green orb that heads the three onboarding screens.
import type { CSSProperties } from 'react';

export interface LogoOrbProps {
  size: number;
  /** Corner radius: pixels, or a CSS length such as "29%". */
  radius: number | string;
  letterSize: number;
  /** The welcome screen's constant ring and pulsing glow. */
  glowing?: boolean;
  className?: string;
}

export function LogoOrb({ size, radius, letterSize, glowing = false, className = '' }: LogoOrbProps) {
  const style: CSSProperties = { width: size, height: size, borderRadius: radius, fontSize: letterSize };
  return (
    <div className={`vk-logo-orb${glowing ? ' vk-logo-orb--glow' : ''} ${className}`} style={style} aria-hidden="true">
      V
    </div>
  );
}
