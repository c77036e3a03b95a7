// Search across 50,000 messages, one call per keystroke of a query being typed, against a plain
// lower-case `includes` loop over the same messages (goal: at most 1.3 times the loop's time).
//   cd web && npx vitest bench --run --maxWorkers=1 bench/messageSearch.bench.ts
// vitest prints each one's rate and how many times faster the quicker one is; then the medians of
// the two interleaved (one search, one loop, same query, in turns: both meet the same load).
import { afterAll, bench, describe } from 'vitest';
import type { ChatRecord, MessageRecord } from '../src/stores';
import { searchMessages } from '../src/screens/search/searchMessages';

const CHATS = 50;
const PER_CHAT = 1_000;
const WORDS = ['deploy', 'release', 'Coffee', 'meeting', 'Invoice', 'build', 'review', 'lunch', 'Ticket', 'merge', 'search', 'wallet'];

const chats: ChatRecord[] = Array.from({ length: CHATS }, (_, i) => ({ id: `chat-${i}`, name: `Chat ${i}`, chatType: 'direct', pinned: false }));
const messages: Record<string, MessageRecord[]> = Object.fromEntries(
  chats.map((c, ci) => [
    c.id,
    Array.from({ length: PER_CHAT }, (_, k) => ({
      messageId: `${c.id}-${k}`,
      chatId: c.id,
      senderId: k % 2 ? '0x1111111111111111111111111111111111111111' : 'me',
      plaintext: `${WORDS[(k + ci) % WORDS.length]} note ${k}: about as long as a usual chat line, ${WORDS[(k * 7) % WORDS.length]} later`,
      timestamp: 1_700_000_000_000 + ci * PER_CHAT + k,
      status: 'read',
    })),
  ]),
);

// The keystrokes of typing "release", from its second character on (shorter queries do not search).
const QUERIES = ['re', 'rel', 'rele', 'relea', 'releas', 'release'];
let n = 0;

function plainLoop(query: string): MessageRecord[] {
  const q = query.toLowerCase();
  const hits: MessageRecord[] = [];
  for (const list of Object.values(messages)) for (const m of list) if (m.plaintext.toLowerCase().includes(q)) hits.push(m);
  return hits;
}

describe('search over 50,000 messages per keystroke', () => {
  bench('searchMessages', () => {
    searchMessages(messages, chats, QUERIES[n++ % QUERIES.length]);
  });
  bench('plain lower-case includes loop (baseline)', () => {
    plainLoop(QUERIES[n++ % QUERIES.length]);
  });
});

const ROUNDS = 15;
afterAll(() => {
  const ours: number[] = [];
  const loop: number[] = [];
  for (let r = 0; r < ROUNDS; r += 1) {
    for (const q of QUERIES) {
      let t = performance.now();
      searchMessages(messages, chats, q);
      ours.push(performance.now() - t);
      t = performance.now();
      plainLoop(q);
      loop.push(performance.now() - t);
    }
  }
  const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  console.log(
    `interleaved medians of ${ours.length}: searchMessages ${median(ours).toFixed(2)} ms, loop ${median(loop).toFixed(2)} ms, ` +
      `ratio ${(median(ours) / median(loop)).toFixed(2)} (goal at most 1.3)`,
  );
}, 300_000);
