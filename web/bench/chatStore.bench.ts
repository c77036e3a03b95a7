// The cost of one addMessage with 50 chats of 200 messages each, its persisted write included:
// each call is followed by the write it causes (flushed and awaited inside the timed loop), as
// when messages arrive more than a frame apart. The chat store is kept in IndexedDB (here the
// in-memory fake-indexeddb): a record per chat, one per chat's messages and one per message
// added since. `node bench/chatStoreChromium.mjs` runs the same in Chromium. Run after `npm ci`:
// npx vitest bench --run --maxWorkers=1 bench/chatStore.bench.ts  (goal: a mean under 1 ms; vitest prints the
// minimum, mean and percentiles of the calls). The second case is the same store written as
// the single local-storage text it used to be, for comparison. Last, each action that touches
// one chat (a received and an own message, a status, a removal, a chat read), with its write
// awaited, with 10,000 chats against 50, interleaved by round (goal: at most 2 x the same with
// 50 chats; `SCALE_ROUNDS=n` sets the rounds, 5 by default).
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

// One chat's actions with 50 chats of 200 messages against 10,000 chats of 1 and of 20, each
// condition seeded afresh in every round, the conditions and the actions in turn.
const SCALE = [
  { label: '50 x 200', chats: 50, per: 200 },
  { label: '10,000 x 1', chats: 10_000, per: 1 },
  { label: '10,000 x 20', chats: 10_000, per: 20 },
];
const SCALE_ROUNDS = Number(process.env.SCALE_ROUNDS ?? 5);
const CALLS = 40;

async function seedScale(count: number, per: number) {
  chatStore.getState().clearAll();
  await storesWritten();
  const list = Array.from({ length: count }, (_, i) => ({ id: `chat-${i}`, name: `Chat ${i}`, chatType: 'direct', pinned: false, unreadCount: 1 }));
  chatStore.setState({ chats: list, messages: Object.fromEntries(list.map((c) => [c.id, Array.from({ length: per }, (_, k) => message(c.id, k))])) });
  await storesWritten();
}

const ACTIONS: Array<{ label: string; run: (chatId: string) => void }> = [
  { label: 'addMessage received', run: (chatId) => chatStore.getState().addMessage({ ...message(chatId, (n += 1)), status: 'received' }) },
  { label: 'addMessage own', run: (chatId) => chatStore.getState().addMessage({ ...message(chatId, (n += 1)), senderId: 'me', status: 'sent' }) },
  {
    label: 'updateMessageStatus',
    run: (chatId) => {
      const list = chatStore.getState().messages[chatId];
      chatStore.getState().updateMessageStatus(chatId, list[list.length - 1].messageId, (n += 1) % 2 ? 'delivered' : 'read');
    },
  },
  {
    label: 'removeMessage',
    run: (chatId) => {
      const list = chatStore.getState().messages[chatId];
      chatStore.getState().removeMessage(chatId, list[0].messageId);
    },
  },
  { label: 'markRead', run: (chatId) => chatStore.getState().markRead(chatId) },
];

afterAll(async () => {
  const rounds: Record<string, number[]> = {};
  for (let r = 0; r < SCALE_ROUNDS; r += 1) {
    for (const c of SCALE) {
      await seedScale(c.chats, c.per);
      for (const a of ACTIONS) {
        const times: number[] = [];
        for (let i = 0; i < CALLS; i += 1) {
          const chatId = `chat-${((n + i) * 7919) % c.chats}`;
          // A removal needs a message to remove, and a chat read something unread.
          if (a.label === 'removeMessage') chatStore.getState().addMessage(message(chatId, (n += 1)));
          if (a.label === 'markRead') chatStore.getState().addMessage({ ...message(chatId, (n += 1)), status: 'received' });
          await storesWritten();
          const t = performance.now();
          a.run(chatId);
          await storesWritten();
          times.push(performance.now() - t);
        }
        const times2 = [...times].sort((x, y) => x - y);
        (rounds[`${a.label}|${c.label}`] ??= []).push(times2[Math.floor(times2.length / 2)]);
      }
    }
  }
  const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const lines = ACTIONS.map((a) => {
    const base = median(rounds[`${a.label}|${SCALE[0].label}`]);
    const cells = SCALE.map((c) => {
      const m = median(rounds[`${a.label}|${c.label}`]);
      return c === SCALE[0] ? `${c.label}: ${m.toFixed(3)} ms` : `${c.label}: ${m.toFixed(3)} ms (x${(m / base).toFixed(2)})`;
    });
    return `${a.label.padEnd(20)} ${cells.join('; ')}`;
  });
  console.log(`one chat's action with its write awaited, medians of ${SCALE_ROUNDS} rounds of ${CALLS} (goal: at most x2 against 50 chats):\n${lines.join('\n')}`);
}, 900_000);
