// A thread of 10,000 messages in Chromium (seeded in vesk-chats, which the chat store reads
// whole): the time from opening the chat to its last message painted, and the longest frame
// while scrolling from the end to the top, each against a page of the same texts as plain rows
// measured in the same browser. Prints the medians and their ratios (goal: at most 1.5 each).
//   cd web && npm run build && node bench/threadRender.mjs [ROUNDS]
import { openApp } from '../e2e/harness.mjs';
import { median } from './median.mjs';

const ROUNDS = Number(process.argv[2] ?? 5);
const COUNT = 10_000;
const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';

const start = Date.now() - COUNT * 45_000;
const messages = Array.from({ length: COUNT }, (_, i) => ({
  messageId: `m-${i}`,
  chatId: 'big',
  senderId: i % 3 === 0 ? ME : PEER,
  plaintext: `Message ${i}: ${i % 7 === 0 ? 'see https://example.org/notes and run `npm ci` first' : 'a line about as long as a usual chat message'}`,
  timestamp: start + i * 45_000,
  status: i % 3 === 0 ? 'read' : 'received',
  replyTo: null,
}));
const storage = {
  'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: 'Ada', walletAddress: ME }, version: 0 }),
  'vesk-chats': JSON.stringify({ state: { chats: [{ id: 'big', name: 'Big thread', chatType: 'direct', pinned: false, unreadCount: 0 }], messages: { big: messages } }, version: 0 }),
};

// In the page: paints after the condition holds, then the longest frame of a scroll to the top.
async function measure(page, { open, last, scroller }) {
  return page.evaluate(
    async ({ open, last, scroller }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
      const t0 = performance.now();
      if (open === 'plain') {
        const root = document.getElementById('root');
        root.innerHTML = window.__rows;
      } else {
        document.querySelector(open).click();
      }
      while (!document.querySelector(last)) await frame();
      await frame();
      const painted = (await frame()) - t0;
      const el = document.querySelector(scroller);
      el.scrollTop = el.scrollHeight;
      await frame();
      let longest = 0;
      let prev = await frame();
      while (el.scrollTop > 0) {
        el.scrollTop = Math.max(0, el.scrollTop - 2_000);
        const now = await frame();
        longest = Math.max(longest, now - prev);
        prev = now;
      }
      return { painted, longest };
    },
    { open, last, scroller },
  );
}

const escape = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
const rows = messages.map((m) => `<div class="row">${escape(m.plaintext)}</div>`).join('');

const app = { painted: [], longest: [] };
const plain = { painted: [], longest: [] };
for (let round = 0; round < ROUNDS; round += 1) {
  const opened = await openApp({ viewport: { width: 1180, height: 780 }, storage });
  try {
    await opened.page.locator('[data-chat-id="big"]').first().waitFor();
    await opened.page.waitForTimeout(500); // the list's and the thread's skeletons are over
    const r = await measure(opened.page, { open: '.vesk-chat-card[data-chat-id="big"] > div', last: `[data-message-id="m-${COUNT - 1}"]`, scroller: '.vesk-thread__messages' });
    app.painted.push(r.painted);
    app.longest.push(r.longest);

    // A document and a global of their own: the app's heap (its stores, its detached rows) must
    // not stay behind for the plain rows' garbage collector to walk, as it would after
    // setContent alone, which keeps the app's window.
    await opened.page.goto('about:blank');
    await opened.page.setContent('<style>#root{height:700px;overflow:auto;font:13px sans-serif}.row{padding:8px 12px}</style><div id="root"></div>');
    await opened.page.evaluate((html) => (window.__rows = html), rows);
    const p = await measure(opened.page, { open: 'plain', last: '#root .row:last-child', scroller: '#root' });
    plain.painted.push(p.painted);
    plain.longest.push(p.longest);
  } finally {
    await opened.close();
  }
}

const fmt = (x) => x.toFixed(1);
const report = (label, a, b) => console.log(`${label}: app ${fmt(median(a))} ms, plain rows ${fmt(median(b))} ms, ratio ${(median(a) / median(b)).toFixed(2)}`);
console.log(`thread of ${COUNT} messages, ${ROUNDS} rounds (medians)`);
report('open to last message painted', app.painted, plain.painted);
report('longest frame scrolling to the top', app.longest, plain.longest);
