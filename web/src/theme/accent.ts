export interface AccentPalette {
  id: string;
  label: string;
  hex: string;
  rgb: readonly [number, number, number];
}

export const ACCENT_PALETTES: readonly AccentPalette[] = [
  { id: 'emerald', label: 'Emerald', hex: '#63f3a7', rgb: [99, 243, 167] },
  { id: 'violet', label: 'Violet', hex: '#a78bfa', rgb: [167, 139, 250] },
  { id: 'amber', label: 'Amber', hex: '#ffc857', rgb: [255, 200, 87] },
  { id: 'slate', label: 'Slate', hex: '#7fb0d8', rgb: [127, 176, 216] },
  { id: 'rose', label: 'Rose', hex: '#ff7eb6', rgb: [255, 126, 182] },
];

/** The seven accent-group tokens of a palette, as `applyAccent` sets them. */
export function accentTokens(palette: AccentPalette): Record<string, string> {
  const [r, g, b] = palette.rgb;
  const rgba = (a: string) => `rgba(${r}, ${g}, ${b}, ${a})`;
  return {
    '--vk-accent': palette.hex,
    '--vk-accent-soft': rgba('0.10'),
    '--vk-line': rgba('0.18'),
    '--vk-line-2': rgba('0.32'),
    '--vk-glow-mint': `0 0 16px ${rgba('0.42')}, 0 0 40px ${rgba('0.16')}`,
    '--vk-glow-mint-strong': `0 0 22px ${rgba('0.55')}, 0 0 52px ${rgba('0.24')}`,
    '--vk-glow-frame': `inset 0 0 0 1px ${rgba('0.16')}, 0 0 18px ${rgba('0.10')}`,
  };
}

/** Recolours the theme's accent group; an unknown or empty id falls back to emerald. */
export function applyAccent(id: string | null | undefined): void {
  if (typeof document === 'undefined') return;
  const palette = ACCENT_PALETTES.find((p) => p.id === id) ?? ACCENT_PALETTES[0];
  const style = document.documentElement.style;
  for (const [name, value] of Object.entries(accentTokens(palette))) style.setProperty(name, value);
}
