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
  const q = query.toLowerCase();
  const t = text.toLowerCase();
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

function itemScore(query: string, item: RankedFields): number {
  const label = fuzzyScore(query, item.label);
  if (label >= 0) return label;
  const sub = fuzzyScore(query, item.sublabel);
  return sub >= 0 ? sub + 50 : -1;
}

/** The items that match, by category, then score; ties keep the items' own order. */
export function rankItems<T extends RankedFields>(items: readonly T[], rawQuery: string): T[] {
  const query = rawQuery.trim();
  const buckets: { item: T; score: number; at: number }[][] = CATEGORY_ORDER.map(() => []);
  items.forEach((item, at) => {
    const score = query === '' ? 0 : itemScore(query, item);
    if (score >= 0) buckets[CATEGORY_ORDER.indexOf(item.category)]?.push({ item, score, at });
  });
  const out: T[] = [];
  for (const bucket of buckets) {
    bucket.sort((a, b) => a.score - b.score || a.at - b.at);
    for (const entry of bucket) out.push(entry.item);
  }
  return out;
}
