// `chatStore.bench.ts` in Chromium: its own IndexedDB (on disk, in a fresh profile) instead
// of fake-indexeddb under Node. The chat store's modules are served by Vite's dev server; the
// page seeds 50 chats of 200 messages, then times each addMessage with its write flushed and
// awaited, and after those the former whole-text write of local storage. (Not in turns: the
// browser commits each text of megabytes to disk after the call returns, which would hold up
// the next database commit and count on the other side.) Prints, per round, the medians and
// means, and in turns with each addMessage the floor: one message put in a transaction of its
// own, awaited (what any write to this browser's database costs at least).
//   cd web && node bench/chatStoreChromium.mjs [ROUNDS]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';
import { CHROMIUM_PATH } from '../e2e/harness.mjs';

const ROUNDS = Number(process.argv[2] ?? 5);
const root = fileURLToPath(new URL('..', import.meta.url));

// Runs in the page.
async function run() {
  const { chatStore } = await import('/src/stores/chatStore.ts');
  const { storesWritten } = await import('/src/stores/persistence.ts');
  const CHATS = 50;
  const PER_CHAT = 200;
  const message = (chatId, n) => ({
    messageId: `msg-${chatId}-${n}`,
    chatId,
    senderId: n % 2 ? '0x1111111111111111111111111111111111111111' : 'me',
    plaintext: `message ${n} of a conversation that is about as long as a usual chat line`,
    timestamp: 1_700_000_000_000 + n,
    status: n % 2 ? 'received' : 'read',
    replyTo: null,
  });
  await new Promise((ready) => (chatStore.persist.hasHydrated() ? ready() : chatStore.persist.onFinishHydration(() => ready())));
  const chats = Array.from({ length: CHATS }, (_, i) => ({ id: `chat-${i}`, name: `Chat ${i}`, chatType: 'direct', pinned: false }));
  const seeded = () => Object.fromEntries(chats.map((c) => [c.id, Array.from({ length: PER_CHAT }, (_, k) => message(c.id, k))]));
  chatStore.setState({ chats, messages: seeded() });
  await storesWritten();
  let legacy = seeded();
  let n = PER_CHAT;
  const ours = [];
  const floor = [];
  const base = [];
  const db = await new Promise((ok, fail) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onsuccess = () => ok(req.result);
    req.onerror = () => fail(req.error);
  });
  const putOne = (value) =>
    new Promise((ok, fail) => {
      const tx = db.transaction('records', 'readwrite');
      tx.objectStore('records').put(value, ['bench-floor']);
      tx.oncomplete = ok;
      tx.onerror = () => fail(tx.error);
    });
  // The first ten of each are the warm-up.
  for (let i = 0; i < 210; i += 1) {
    n += 1;
    let t = performance.now();
    chatStore.getState().addMessage(message(`chat-${n % CHATS}`, n));
    await storesWritten();
    if (i >= 10) ours.push(performance.now() - t);
    t = performance.now();
    await putOne(message('floor', n));
    if (i >= 10) floor.push(performance.now() - t);
  }
  db.close();
  for (let i = 0; i < 210; i += 1) {
    n += 1;
    const chatId = `chat-${n % CHATS}`;
    const t = performance.now();
    legacy = { ...legacy, [chatId]: [...legacy[chatId], message(chatId, n)].slice(-PER_CHAT) };
    localStorage.setItem('vesk-chats-bench', JSON.stringify({ state: { chats, messages: legacy }, version: 0 }));
    if (i >= 10) base.push(performance.now() - t);
  }
  localStorage.removeItem('vesk-chats-bench');
  return { ours, floor, base };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const fmt = (x) => x.toFixed(3);

const server = await createServer({ root, configFile: join(root, 'vite.config.ts'), server: { host: '127.0.0.1', port: 0, strictPort: false }, logLevel: 'error' });
await server.listen();
const origin = server.resolvedUrls.local[0].replace(/\/$/, '');
const rows = [];
try {
  for (let round = 0; round < ROUNDS; round += 1) {
    const profile = await mkdtemp(join(tmpdir(), 'vesk-bench-'));
    const context = await chromium.launchPersistentContext(profile, { executablePath: CHROMIUM_PATH, headless: true, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
    try {
      await context.route('**/*', (route) => (route.request().url().startsWith(`${origin}/`) ? route.continue() : route.abort('blockedbyclient')));
      const page = await context.newPage();
      await page.route(`${origin}/__bench`, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bench</title>' }));
      await page.goto(`${origin}/__bench`);
      const r = await page.evaluate(run);
      rows.push(r);
      console.log(
        `round ${round + 1}: addMessage with its write awaited: median ${fmt(median(r.ours))} ms, mean ${fmt(mean(r.ours))} ms; ` +
          `floor (one message, one transaction): median ${fmt(median(r.floor))} ms; the whole store as one local-storage text: median ${fmt(median(r.base))} ms`,
      );
    } finally {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    }
  }
} finally {
  await server.close();
}
const of = (k, f) => median(rows.map((r) => f(r[k])));
console.log(
  `Chromium, ${ROUNDS} rounds of 200 (medians of the rounds): addMessage with its write awaited ${fmt(of('ours', median))} ms ` +
    `(mean ${fmt(of('ours', mean))} ms), floor ${fmt(of('floor', median))} ms, ratio ${(of('ours', median) / of('floor', median)).toFixed(2)}; ` +
    `whole-text write ${fmt(of('base', median))} ms`,
);
