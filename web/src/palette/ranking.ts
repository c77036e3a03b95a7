// Fuzzy ranking of palette items: a substring scores its position, letters found in order score
// 100 plus the gaps between them, and sublabel matches rank 50 behind label matches.

export type PaletteCategory = 'Action' | 'Chat' | 'Widget' | 'Settings';

export const CATEGORY_ORDER: readonly PaletteCategory[] = ['Action', 'Chat', 'Widget', 'Settings'];

export interface RankedFields {
  label: string;
  sublabel: string;
  category: PaletteCategory;
}

/** 0 for an empty query; otherwise a score (lower is better) or -1 when the text does not match. */
export function fuzzyScore(query: string, text: string): number {
  if (query === '') return 0;
  return scoreLowered(query.toLowerCase(), text.toLowerCase());
}

function scoreLowered(q: string, t: string): number {
  const at = t.indexOf(q);
  if (at >= 0) return at;
  let score = 100;
  let last = -1;
  for (const ch of q) {
    const p = t.indexOf(ch, last + 1);
    if (p < 0) return -1;
    if (last >= 0) score += p - last - 1;
    last = p;
  }
  return score;
}

// The item list is rebuilt only when its sources change, so its lower-cased texts and category
// ranks are worked out once per list rather than at every keystroke.
interface Prepared {
  labels: string[];
  sublabels: string[];
  ranks: number[];
}
const prepared = new WeakMap<readonly RankedFields[], Prepared>();

function prepare(items: readonly RankedFields[]): Prepared {
  let p = prepared.get(items);
  if (!p) {
    p = {
      labels: items.map((i) => i.label.toLowerCase()),
      sublabels: items.map((i) => i.sublabel.toLowerCase()),
      ranks: items.map((i) => CATEGORY_ORDER.indexOf(i.category)),
    };
    prepared.set(items, p);
  }
  return p;
}

// One sortable number per match: category rank, then score, then the item's position.
const POSITION = 2 ** 20;
const SCORE = 2 ** 20;

/** The items that match, by category, then score; ties keep the items' own order. */
export function rankItems<T extends RankedFields>(items: readonly T[], rawQuery: string): T[] {
  const q = rawQuery.trim().toLowerCase();
  const { labels, sublabels, ranks } = prepare(items);
  const keys = new Float64Array(items.length);
  let n = 0;
  for (let at = 0; at < items.length; at++) {
    const rank = ranks[at];
    if (rank < 0) continue;
    let score = q === '' ? 0 : scoreLowered(q, labels[at]);
    if (score < 0) {
      const sub = scoreLowered(q, sublabels[at]);
      if (sub < 0) continue;
      score = sub + 50;
    }
    keys[n++] = (rank * SCORE + Math.min(score, SCORE - 1)) * POSITION + at;
  }
  const sorted = keys.subarray(0, n).sort();
  const out = new Array<T>(n);
  for (let i = 0; i < n; i++) out[i] = items[sorted[i] % POSITION];
  return out;
}
