import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { Icon } from '../components/Icon';
import { ICON_NAMES } from '../components/iconDrawings';
import { ACCENT_PALETTES, applyAccent } from './accent';

const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);

describe('applyAccent', () => {
  it.each([
    ['violet', '#a78bfa', '167, 139, 250'],
    ['amber', '#ffc857', '255, 200, 87'],
    ['slate', '#7fb0d8', '127, 176, 216'],
    ['rose', '#ff7eb6', '255, 126, 182'],
    ['emerald', '#63f3a7', '99, 243, 167'],
    ['unknown', '#63f3a7', '99, 243, 167'],
    ['', '#63f3a7', '99, 243, 167'],
  ])('%s sets the accent group', (id, hex, rgb) => {
    applyAccent('rose');
    applyAccent(id);
    expect(rootVar('--vk-accent')).toBe(hex);
    expect(rootVar('--vk-accent-soft')).toBe(`rgba(${rgb}, 0.10)`);
    expect(rootVar('--vk-line')).toBe(`rgba(${rgb}, 0.18)`);
    expect(rootVar('--vk-line-2')).toBe(`rgba(${rgb}, 0.32)`);
    expect(rootVar('--vk-glow-mint')).toBe(`0 0 16px rgba(${rgb}, 0.42), 0 0 40px rgba(${rgb}, 0.16)`);
    expect(rootVar('--vk-glow-mint-strong')).toBe(`0 0 22px rgba(${rgb}, 0.55), 0 0 52px rgba(${rgb}, 0.24)`);
    expect(rootVar('--vk-glow-frame')).toBe(`inset 0 0 0 1px rgba(${rgb}, 0.16), 0 0 18px rgba(${rgb}, 0.10)`);
    expect(rootVar('--vk-accent-2')).toBe('');
    expect(rootVar('--vk-good')).toBe('');
  });

  it('lists the five palettes in order', () => {
    expect(ACCENT_PALETTES.map((p) => p.id)).toEqual(['emerald', 'violet', 'amber', 'slate', 'rose']);
  });
});

describe('Icon', () => {
  it('draws all 81 names as stroked 24-unit SVGs, and nothing for an unknown name', () => {
    expect(ICON_NAMES).toHaveLength(81);
    for (const name of ICON_NAMES) {
      const { container, unmount } = render(<Icon name={name} size={18} className="x" />);
      const svg = container.querySelector('svg')!;
      expect(svg, name).not.toBeNull();
      expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
      expect([svg.getAttribute('width'), svg.getAttribute('stroke-width'), svg.getAttribute('fill')]).toEqual(['18', '1.5', 'none']);
      expect(svg.children.length, name).toBeGreaterThan(0);
      unmount();
    }
    expect(render(<Icon name="nope" />).container.innerHTML).toBe('');
  });

  it('draws the three own icons as described', () => {
    const inner = (name: string) => render(<Icon name={name} />).container.querySelector('svg')!.innerHTML;
    expect(inner('shield-check')).toContain('points="9 12 11 14 15 10"');
    expect(inner('voice')).toBe(inner('mic').split('<line')[0]);
    expect(inner('ai')).toContain('M12 2a7 7 0 0 1 7 7c0 2.5-1.3 4.7-3.2 6H8.2C6.3 13.7 5 11.5 5 9a7 7 0 0 1 7-7z');
    expect(inner('security')).toBe(inner('shield'));
  });
});
