// The type tokens name the fonts of several systems: system-ui, the Apple and the Windows
// names. An engine asks the system for each family it has no font for before it reaches one it
// has, and WebKit on Linux asks again for each size and weight it draws, a few milliseconds a
// time: a hub of widgets spent a third of a second on names it never found. So at start the
// families this engine finds no font for are dropped from the tokens, once. What is drawn stays
// the same: each dropped family was passed over anyway.

/** The tokens whose stacks are trimmed. */
export const FONT_TOKENS = ['--vk-font-body', '--vk-font-display', '--vk-font-mono'] as const;

const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'math', 'emoji', 'fangsong']);

/** The families of a `font-family` list as written (quotes kept), split at commas outside quotes. */
export function familiesOf(stack: string): string[] {
  const out: string[] = [];
  let current = '';
  let quote = '';
  for (const c of stack) {
    if (quote) {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ',') {
      out.push(current.trim());
      current = '';
      continue;
    }
    current += c;
  }
  out.push(current.trim());
  return out.filter((f) => f !== '');
}

/** A family's name without its quotes. */
export const familyName = (family: string) => family.replace(/^(['"])(.*)\1$/, '$2');

/**
 * `stack` without the families `found` says this engine has no font for. Kept always: the CSS
 * generic families (the last resort of a stack), and the families of the page's own web fonts,
 * which may simply not have loaded yet. A stack left with nothing keeps its last family.
 */
export function trimStack(stack: string, found: (family: string) => boolean, webFonts: ReadonlySet<string>): string {
  const families = familiesOf(stack);
  const kept = families.filter((f) => GENERIC.has(f) || webFonts.has(familyName(f)) || found(f));
  return (kept.length ? kept : families.slice(-1)).join(', ');
}

const SAMPLE = 'The quick brown fox jumps over the lazy dog 0123456789 ÀÉÎÕÜ';

/**
 * Whether text in `family` draws in a font of its own: in "family, generic" it measures other
 * than in the generic alone, for a monospace or a serif generic (a family may match one). The
 * generics are measured once, and each family once, however many stacks name it.
 */
export function measuredFamilyCheck(measure: (font: string) => number): (family: string) => boolean {
  const generics = ['monospace', 'serif'].map((generic) => [generic, measure(`32px ${generic}`)] as const);
  const seen = new Map<string, boolean>();
  return (family) => {
    let has = seen.get(family);
    if (has === undefined) {
      has = generics.some(([generic, width]) => measure(`32px ${family}, ${generic}`) !== width);
      seen.set(family, has);
    }
    return has;
  };
}

function canvasContext(): CanvasRenderingContext2D | null {
  try {
    return document.createElement('canvas').getContext('2d');
  } catch {
    return null;
  }
}

/** Trims the font tokens on `root` for this engine; with no canvas to measure on, leaves them as they are. */
export function trimFontTokens(root: HTMLElement = document.documentElement): void {
  const ctx = canvasContext();
  if (!ctx) return;
  const measure = (font: string) => {
    ctx.font = font;
    return ctx.measureText(SAMPLE).width;
  };
  const webFonts = new Set<string>();
  document.fonts?.forEach((face) => webFonts.add(familyName(face.family)));
  const found = measuredFamilyCheck(measure);
  const style = getComputedStyle(root);
  for (const token of FONT_TOKENS) {
    const stack = style.getPropertyValue(token).trim();
    if (!stack) continue;
    const trimmed = trimStack(stack, found, webFonts);
    if (trimmed !== familiesOf(stack).join(', ')) root.style.setProperty(token, trimmed);
  }
}
