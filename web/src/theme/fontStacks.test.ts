import { afterEach, describe, expect, it, vi } from 'vitest';
import { FONT_TOKENS, familiesOf, measuredFamilyCheck, trimFontTokens, trimStack } from './fontStacks';

const BODY = `system-ui, -apple-system, 'SF Pro Text', 'Segoe UI', sans-serif`;
const DISPLAY = `'Space Grotesk', system-ui, sans-serif`;
const MONO = `'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace`;

describe('font stacks', () => {
  it('splits a list at commas outside quotes, quotes kept', () => {
    expect(familiesOf(BODY)).toEqual(['system-ui', '-apple-system', `'SF Pro Text'`, `'Segoe UI'`, 'sans-serif']);
    expect(familiesOf(` "A, B" , 'C', D ,`)).toEqual(['"A, B"', `'C'`, 'D']);
  });

  it.each([
    // What each engine finds → what stays.
    ['Linux WebKit (none of the named systems)', [], BODY, 'sans-serif'],
    ['Linux WebKit', [], DISPLAY, `'Space Grotesk', sans-serif`],
    ['Linux WebKit', [], MONO, `'JetBrains Mono', monospace`],
    ['Chromium on Linux', ['system-ui'], BODY, 'system-ui, sans-serif'],
    ['Chromium on Linux', ['system-ui'], DISPLAY, DISPLAY],
    ['Chromium on Linux', ['system-ui'], MONO, `'JetBrains Mono', monospace`],
    ['macOS', ['system-ui', '-apple-system', `'SF Pro Text'`, 'ui-monospace', 'SFMono-Regular', 'Menlo'], BODY, `system-ui, -apple-system, 'SF Pro Text', sans-serif`],
    ['macOS', ['system-ui', '-apple-system', `'SF Pro Text'`, 'ui-monospace', 'SFMono-Regular', 'Menlo'], MONO, MONO],
    ['a stack of missing names only', [], `'Nope', Nada`, 'Nada'],
  ])('%s keeps what it finds of a stack (%#)', (_engine, found, stack, kept) => {
    const webFonts = new Set(['Space Grotesk', 'JetBrains Mono']);
    expect(trimStack(stack, (f) => (found as string[]).includes(f), webFonts)).toBe(kept);
  });

  it('finds a family by a width of its own against either generic', () => {
    // Widths by the family the text draws in; a missing family draws in the generic.
    const widths: Record<string, number> = { monospace: 540, serif: 470, Mono: 540, Serifish: 470, Own: 500 };
    const measure = (font: string) => widths[font.replace(/^32px /, '').split(', ').find((f) => f in widths)!];
    const found = measuredFamilyCheck(measure);
    expect(['Own', 'Mono', 'Serifish', 'Missing'].map(found)).toEqual([true, true, true, false]);
  });
});

describe('trimFontTokens', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    for (const t of FONT_TOKENS) document.documentElement.style.removeProperty(t);
  });

  it('leaves the tokens alone where there is no canvas to measure on', () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    trimFontTokens();
    expect(document.documentElement.getAttribute('style') ?? '').not.toContain('--vk-font');
  });

  it('sets the trimmed stacks on the root, and only those that change', () => {
    const root = document.documentElement;
    vi.spyOn(window, 'getComputedStyle').mockReturnValue({
      getPropertyValue: (name: string) => ({ '--vk-font-body': ` ${BODY}`, '--vk-font-display': DISPLAY, '--vk-font-mono': 'monospace' })[name] ?? '',
    } as CSSStyleDeclaration);
    let font = '';
    const context = {
      set font(f: string) {
        font = f;
      },
      // Every named family is missing but the page's web font, which is never measured.
      measureText: () => ({ width: font.includes('Space Grotesk') ? 1 : font.endsWith('serif') ? 470 : 540 }),
    };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context as unknown as CanvasRenderingContext2D);
    Object.defineProperty(document, 'fonts', { configurable: true, value: new Set([{ family: '"Space Grotesk"' }]) });
    try {
      trimFontTokens(root);
    } finally {
      delete (document as { fonts?: unknown }).fonts;
    }
    expect(root.style.getPropertyValue('--vk-font-body')).toBe('sans-serif');
    expect(root.style.getPropertyValue('--vk-font-display')).toBe(`'Space Grotesk', sans-serif`);
    expect(root.style.getPropertyValue('--vk-font-mono')).toBe('');
  });
});
