// The cost of one addMessage with 50 chats of 200 messages each, its share of the persisted
// write included (writes are coalesced to at most one per frame or 100 ms). Run after
// `npm ci`: npx vitest bench --run  (goal: a mean under 1 ms; vitest prints the minimum,
// mean and percentiles of the calls).
import { bench, describe } from 'vitest';
import { chatStore } from '../src/stores';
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

function seed() {
  localStorage.clear();
  const chats = Array.from({ length: CHATS }, (_, i) => ({ id: `chat-${i}`, name: `Chat ${i}`, chatType: 'direct', pinned: false }));
  const messages = Object.fromEntries(chats.map((c) => [c.id, Array.from({ length: PER_CHAT }, (_, k) => message(c.id, k))]));
  chatStore.setState({ chats, messages });
}

let n = PER_CHAT;
describe('chat store under load', () => {
  bench(
    'addMessage with 50 chats x 200 messages, persisted write included',
    () => {
      n += 1;
      chatStore.getState().addMessage(message(`chat-${n % CHATS}`, n));
    },
    { setup: seed, iterations: 200, time: 0, warmupIterations: 10 },
  );
});
