// One keystroke in the chat list's search with 10,000 chats: the filter, the list's rows
// (sections, "UNREAD" divider, card pairs) and the rows of the first screen to draw, against a
// plain lower-cased `includes` filter over the same names.
// Run: npx vitest bench --run --maxWorkers=1 bench/chatListSearch.bench.ts
// (goal: the median keystroke at most 2 times the baseline's). The screen draws only the rows
// in view, whatever the number of chats.
import { afterAll, bench, describe } from 'vitest';
import { listRows, listSections, rowAt, rowAtOffset } from '../src/screens/chat-list/chatListModel';
import type { ChatRecord } from '../src/stores';

const COUNT = 10_000;
const chats: ChatRecord[] = Array.from({ length: COUNT }, (_, i) => ({
  id: `chat-${i}`,
  name: i % 3 === 0 ? `Wallet ${i.toString(16)}.qiv` : `Conversation with Peer ${i}`,
  chatType: i % 11 === 0 ? 'group' : 'direct',
  pinned: i % 97 === 0,
  unreadCount: i % 5 === 0 ? 1 : 0,
}));
const names = chats.map((c) => c.name ?? '');

const KEYSTROKES = ['p', 'pe', 'pee', 'peer', 'peer 1', 'w', 'wa', 'wal', 'gr', 'grou', 'xq', '12'];
let k = 0;
const nextQuery = () => KEYSTROKES[k++ % KEYSTROKES.length];

// The first screen as the list draws it: 800 px and the margin below, rows of 112 and 28 px.
const HEIGHTS = { heading: 28, cards: 112 };
function keystroke(q: string): number {
  const rows = listRows(listSections(chats, q));
  const end = Math.min(rows.length, rowAtOffset(rows, 800 + 480, HEIGHTS, 8) + 1);
  let drawn = 0;
  for (let i = 0; i < end; i += 1) drawn += rowAt(rows, i).key.length;
  return rows.length + drawn;
}
function baseline(q: string): number {
  const lower = q.trim().toLowerCase();
  let hits = 0;
  for (const name of names) if (name.toLowerCase().includes(lower)) hits++;
  return hits;
}

let sink = 0;
describe(`chat list search, ${COUNT} chats`, () => {
  bench('filter and rows per keystroke', () => {
    sink += keystroke(nextQuery());
  });
  bench('baseline: lower-case and includes over the names', () => {
    sink += baseline(nextQuery());
  });
});

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Medians of interleaved samples, so both sides meet the same machine load.
afterAll(() => {
  const ours: number[] = [];
  const base: number[] = [];
  for (let round = 0; round < 20; round++) {
    for (const q of KEYSTROKES) {
      let t = performance.now();
      sink += keystroke(q);
      ours.push(performance.now() - t);
      t = performance.now();
      sink += baseline(q);
      base.push(performance.now() - t);
    }
  }
  const o = median(ours);
  const b = median(base);
  console.log(
    `chat list search (${COUNT} chats): median ${o.toFixed(3)} ms per keystroke, baseline ${b.toFixed(3)} ms, ` +
      `ratio ${(o / b).toFixed(2)} (goal <= 2)${sink < 0 ? '' : ''}`,
  );
});
