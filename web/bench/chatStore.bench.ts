// The cost of one addMessage with 50 chats of 200 messages each, its persisted write included:
// each call is followed by the write it causes (flushed and awaited inside the timed loop), as
// when messages arrive more than a frame apart. The chat store is kept in IndexedDB (here the
// in-memory fake-indexeddb): a record per chat, one per chat's messages and one per message
// added since. `node bench/chatStoreChromium.mjs` runs the same in Chromium. Run after `npm ci`:
// npx vitest bench --run --maxWorkers=1 bench/chatStore.bench.ts  (goal: a mean under 1 ms; vitest prints the
// minimum, mean and percentiles of the calls). The second case is the same store written as
// the single local-storage text it used to be, for comparison.
import 'fake-indexeddb/auto';
import { afterAll, bench, describe } from 'vitest';
import { chatStore } from '../src/stores';
import { flushStores, storesWritten } from '../src/stores/persistence';
import type { MessageRecord } from '../src/stores';

const CHATS = 50;
const PER_CHAT = 200;

function message(chatId: string, n: number): MessageRecord {
  return {
    messageId: `msg-${chatId}-${n}`,
    chatId,
    senderId: n % 2 ? '0x1111111111111111111111111111111111111111' : 'me',
    plaintext: `message ${n} of a conversation that is about as long as a usual chat line`,
    timestamp: 1_700_000_000_000 + n,
    status: n % 2 ? 'received' : 'read',
    replyTo: null,
  };
}

const chats = Array.from({ length: CHATS }, (_, i) => ({ id: `chat-${i}`, name: `Chat ${i}`, chatType: 'direct', pinned: false }));
const seededMessages = () => Object.fromEntries(chats.map((c) => [c.id, Array.from({ length: PER_CHAT }, (_, k) => message(c.id, k))]));

async function seed() {
  await new Promise<void>((ready) => (chatStore.persist.hasHydrated() ? ready() : chatStore.persist.onFinishHydration(() => ready())));
  chatStore.setState({ chats, messages: seededMessages() });
  await storesWritten();
}

// The former format: the whole store as one JSON text in local storage, per write.
let legacyMessages = seededMessages();
function legacyWrite() {
  localStorage.setItem('vesk-chats-bench', JSON.stringify({ state: { chats, messages: legacyMessages }, version: 0 }));
}

let n = PER_CHAT;
describe('chat store under load', () => {
  bench(
    'addMessage with 50 chats x 200 messages, its write flushed and awaited',
    async () => {
      n += 1;
      chatStore.getState().addMessage(message(`chat-${n % CHATS}`, n));
      await storesWritten();
    },
    { setup: seed, iterations: 200, time: 0, warmupIterations: 10 },
  );
  bench(
    'baseline: the same message and the whole store written as one local-storage text',
    () => {
      n += 1;
      const chatId = `chat-${n % CHATS}`;
      legacyMessages = { ...legacyMessages, [chatId]: [...legacyMessages[chatId], message(chatId, n)].slice(-PER_CHAT) };
      legacyWrite();
    },
    { setup: () => flushStores(), iterations: 200, time: 0, warmupIterations: 10 },
  );
});

// Medians, interleaved: one awaited addMessage, then one whole-text write, in turns, so both
// meet the same machine load (a shared machine's pauses make the means above noisy).
afterAll(async () => {
  await seed();
  const ours: number[] = [];
  const base: number[] = [];
  for (let i = 0; i < 200; i += 1) {
    n += 1;
    let t = performance.now();
    chatStore.getState().addMessage(message(`chat-${n % CHATS}`, n));
    await storesWritten();
    ours.push(performance.now() - t);
    t = performance.now();
    legacyWrite();
    base.push(performance.now() - t);
  }
  const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  console.log(
    `addMessage with its write awaited: median ${median(ours).toFixed(3)} ms (goal < 1 ms); ` +
      `the whole store as one local-storage text: median ${median(base).toFixed(3)} ms`,
  );
}, 300_000);
