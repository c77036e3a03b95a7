// The palette's ranking per keystroke with 1,000 chats, the widget catalogue and the nine fixed
// items, against a baseline that only lower-cases the same labels and tests `includes`.
// Run: npx vitest bench --run bench/paletteRanking.bench.ts
// (goal: the median ranking at most 3 times the baseline's, and under one frame, 16.7 ms).
import { afterAll, bench, describe } from 'vitest';
import { initialNav, type Nav } from '../src/frame/nav';
import { buildPaletteItems } from '../src/palette/paletteItems';
import { paletteWidgets } from '../src/palette/paletteWidgets';
import { rankItems } from '../src/palette/ranking';

const nav: Nav = { ...initialNav(), navigate() {}, navigateChat() {}, navigateHub() {}, navigateSettings() {} };
const chats = Array.from({ length: 1000 }, (_, i) => ({
  id: `chat-${i}`,
  name: i % 3 === 0 ? `wallet ${i.toString(16)}.eth` : `Conversation ${i}`,
  chatType: 'direct',
  pinned: false,
  unreadCount: i % 7,
}));
const items = buildPaletteItems({ chats, relayStatus: 'connected', nav, widgets: paletteWidgets() });

// What a user types, one keystroke at a time.
const KEYSTROKES = ['s', 'se', 'set', 'sett', 'w', 'wa', 'wal', 'wall', 'c', 'co', 'con', 'lock', 'nc', 'xq'];
let k = 0;
const nextQuery = () => KEYSTROKES[k++ % KEYSTROKES.length];

function baseline(query: string): number {
  const q = query.toLowerCase();
  let hits = 0;
  for (const item of items) if (item.label.toLowerCase().includes(q)) hits++;
  return hits;
}

let sink = 0;
describe(`palette ranking, ${items.length} items`, () => {
  bench('rankItems per keystroke', () => {
    sink += rankItems(items, nextQuery()).length;
  });
  bench('baseline: lower-case and includes', () => {
    sink += baseline(nextQuery());
  });
});

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Medians of interleaved samples, so both sides meet the same machine load.
afterAll(() => {
  const ranked: number[] = [];
  const base: number[] = [];
  for (let round = 0; round < 60; round++) {
    for (const q of KEYSTROKES) {
      let t = performance.now();
      sink += rankItems(items, q).length;
      ranked.push(performance.now() - t);
      t = performance.now();
      sink += baseline(q);
      base.push(performance.now() - t);
    }
  }
  const r = median(ranked);
  const b = median(base);
  console.log(
    `palette ranking (${items.length} items): median ${r.toFixed(3)} ms per keystroke, ` +
      `baseline ${b.toFixed(3)} ms, ratio ${(r / b).toFixed(2)} (goal <= 3, and < 16.7 ms)${sink < 0 ? '' : ''}`,
  );
});
