// Every outside request of a widget goes through the kit's limited fetch (`fetchWithin`,
// `fetchServiceJson`): a hung service then ends in the widget's failure form instead of a spinner
// for good. The source of every widget module is read and searched for any other way out.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = join(__dirname);
const FOLDERS = ['modules', 'logic', 'kit'];
// The one place allowed to call the page's `fetch`.
const LIMITED_FETCH = join('kit', 'fetchService.ts');

// Calls that reach the network without the kit's time limit.
const WAYS_OUT: Array<[string, RegExp]> = [
  ['plain fetch', /(?<![\w.$])fetch\s*\(/],
  ['window.fetch / globalThis.fetch', /\b(?:window|globalThis|self)\.fetch\b/],
  ['XMLHttpRequest', /\bXMLHttpRequest\b/],
  ['EventSource', /\bnew\s+EventSource\b/],
  ['WebSocket', /\bnew\s+WebSocket\b/],
  ['sendBeacon', /\bsendBeacon\s*\(/],
];

function sources(): Array<{ file: string; text: string }> {
  const out: Array<{ file: string; text: string }> = [];
  for (const folder of FOLDERS) {
    for (const name of readdirSync(join(ROOT, folder))) {
      if (!/\.(ts|tsx)$/.test(name) || /\.test\./.test(name)) continue;
      const file = join(folder, name);
      if (file === LIMITED_FETCH) continue;
      // Comments may name `fetch`; only code counts.
      const text = readFileSync(join(ROOT, file), 'utf8')
        .replace(/\/\*[\s\S]*?\*\//g, '')
        .replace(/(^|[^:])\/\/.*$/gm, '$1');
      out.push({ file, text });
    }
  }
  return out;
}

describe('outside requests of the widget modules', () => {
  it('finds the widget sources it searches', () => {
    const files = sources().map((s) => s.file);
    expect(files.filter((f) => f.startsWith('modules')).length).toBeGreaterThanOrEqual(49);
    expect(files).toContain(join('modules', 'ModelStatus.tsx'));
  });

  it('leaves no request outside the kit’s limited fetch', () => {
    const found: string[] = [];
    for (const { file, text } of sources()) {
      for (const [what, pattern] of WAYS_OUT) if (pattern.test(text)) found.push(`${file}: ${what}`);
    }
    expect(found).toEqual([]);
  });

  it('the search sees a plain fetch where one is written', () => {
    const [, plain] = WAYS_OUT[0];
    expect(plain.test('const r = await fetch(url);')).toBe(true);
    expect(plain.test('return fetchWithin(url, read);')).toBe(false);
    expect(plain.test('await fetchServiceJson("x", "/")')).toBe(false);
    expect(plain.test('api.fetch(x)')).toBe(false);
  });
});
